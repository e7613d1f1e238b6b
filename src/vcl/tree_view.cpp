/*
 * Keeps the nodes of a tree view, moves the selection and raises the events. A node is owned by a
 * unique_ptr in its parent's children_ or, for a root, in roots_, and listOf picks between the
 * two. Insertions go through insertAt and deletions report through removing, which together keep
 * count_ equal to the number of nodes. The view's selected_ is a bare pointer into this tree, so
 * code that frees nodes has to clear or move it first. Changes surface as
 * PropertyChanged("Items"), held back while updating_ is above zero.
 */
#include "vcl/tree_view.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TTreeNode ----

TTreeNode::~TTreeNode() = default;

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::siblings() const {
  return owner_->listOf(parent_);
}

void TTreeNode::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  owner_->changed();
}

void TTreeNode::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  owner_->changed();
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return children_[size_t(Index)].get();
}

// A linear search of the owning list, so the cost grows with the number of siblings.
int TTreeNode::Index() const {
  auto& s = siblings();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].get() == this) return int(i);
  return -1;
}

int TTreeNode::Level() const {
  int n = 0;
  for (TTreeNode* p = parent_; p; p = p->parent_) ++n;
  return n;
}

int TTreeNode::AbsoluteIndex() const {
  int n = 0;
  for (TTreeNode* x = owner_->GetFirstNode(); x; x = x->GetNext(), ++n)
    if (x == this) return n;
  return -1;
}

TTreeNode* TTreeNode::getNextSibling() const {
  auto& s = siblings();
  int i = Index();
  return i + 1 < int(s.size()) ? s[size_t(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  int i = Index();
  return i > 0 ? siblings()[size_t(i - 1)].get() : nullptr;
}

// Descends first, then climbs until an ancestor has a next sibling. With roots A and D, and B and
// C under A, the walk from C finds no child and no sibling, climbs to A and returns D.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

void TTreeNode::SetExpanded(bool v) {
  // Setting the current state again fires no event, so repeated Expand or Collapse calls are
  // quiet.
  if (v == expanded_) return;
  expanded_ = v;
  TTreeView& view = owner_->view_;
  view.PropertyChanged("Items");
  if (v) {
    if (view.OnExpanded) view.OnExpanded(&view, this);
  } else if (view.OnCollapsed) {
    view.OnCollapsed(&view, this);
  }
}

void TTreeNode::Expand(bool Recurse) {
  SetExpanded(true);
  if (Recurse)
    for (auto& c : children_) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  SetExpanded(false);
  if (Recurse)
    for (auto& c : children_) c->Collapse(true);
}

bool TTreeNode::Selected() const { return owner_->view_.Selected() == this; }

// Passing false clears the selection only when this node holds it; another node's selection stays.
void TTreeNode::SetSelected(bool v) {
  if (v)
    owner_->view_.SetSelected(this);
  else if (Selected())
    owner_->view_.SetSelected(nullptr);
}

TTreeView* TTreeNode::TreeView() const { return &owner_->view_; }

// Each child goes through the full Delete, selection move included. With children A, B, C and C
// selected, OnChange reports B, then A, then this node.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) children_.back()->Delete();
}

void TTreeNode::Delete() {
  // Copied to locals because this node is freed before the method ends.
  TTreeNodes* owner = owner_;
  TTreeView& view = owner->view_;
  bool hadSelection = false;
  // Climbs from the selected node, so a selection anywhere in the doomed subtree counts, not just
  // this node.
  for (TTreeNode* s = view.selected_; s; s = s->parent_)
    if (s == this) hadSelection = true;
  TTreeNode* replacement = nullptr;
  const bool quiet = owner->clearing_ || view.HasState(csDestroying);
  if (hadSelection) {
    // The replacement has to be found while this node is still in its list; afterwards its
    // siblings can't be located from it.
    if (!quiet) {
      replacement = getNextSibling();
      if (!replacement) replacement = getPrevSibling();
      if (!replacement) replacement = parent_;
    }
    // Cleared before removing runs, so an OnDeletion handler can't read a selection that is about
    // to be freed.
    view.selected_ = nullptr;
  }
  owner->removing(this);
  auto& s = siblings();
  auto it = std::find_if(s.begin(), s.end(),
                         [this](const std::unique_ptr<TTreeNode>& p) { return p.get() == this; });
  // Ownership leaves the list before the node is destroyed, so the subtree dies with the list
  // already in its new shape.
  std::unique_ptr<TTreeNode> doomed = std::move(*it);
  s.erase(it);
  doomed.reset();  // this node is gone from here on
  if (hadSelection && !quiet) {
    view.selected_ = replacement;
    view.PropertyChanged("Selected");
    if (view.OnChange) view.OnChange(&view, replacement);
  }
  owner->changed();
}

// ---- TTreeNodes ----

TTreeNodes::~TTreeNodes() {
  // The nodes are freed without passing through removing, so no OnDeletion fires here.
  clearing_ = true;
  roots_.clear();
}

void TTreeNodes::changed() {
  if (updating_ == 0) view_.PropertyChanged("Items");
}

void TTreeNodes::EndUpdate() {
  // Only the outermost EndUpdate reports, and a surplus call is ignored instead of driving the
  // counter negative.
  if (updating_ > 0 && --updating_ == 0) changed();
}

// Frees nothing, so OnDeletion still gets an intact node. A node with three descendants lowers
// count_ by four.
void TTreeNodes::removing(TTreeNode* node) {
  // Children first, then the node; every one counted out and reported.
  for (auto& c : node->children_) removing(c.get());
  --count_;
  if (view_.OnDeletion && !view_.HasState(csDestroying)) view_.OnDeletion(&view_, node);
}

TTreeNode* TTreeNodes::insertAt(TTreeNode* parent, int index, const std::string& S, void* Ptr) {
  auto& list = listOf(parent);
  index = std::clamp(index, 0, int(list.size()));
  // The constructor is private to this class and its friends, so std::make_unique could not call
  // it.
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent));
  node->text_ = S;
  node->data_ = Ptr;
  // The raw pointer stays good when the list grows, because the vector moves the unique_ptrs and
  // not the nodes.
  TTreeNode* raw = node.get();
  list.insert(list.begin() + index, std::move(node));
  ++count_;
  changed();
  return raw;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) {
  return AddObject(Sibling, S, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  TTreeNode* parent = Sibling ? Sibling->parent_ : nullptr;
  return insertAt(parent, int(listOf(parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return insertAt(Sibling ? Sibling->parent_ : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) {
  return AddChildObject(Parent, S, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return insertAt(Parent, int(listOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
  return insertAt(Parent, 0, S, nullptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  if (!Sibling) return Add(nullptr, S);
  // Taking the sibling's own index puts the new node there and shifts the sibling one place down.
  return insertAt(Sibling->parent_, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (Node) Node->Delete();
}

void TTreeNodes::Clear() {
  if (roots_.empty()) return;
  clearing_ = true;
  bool hadSelection = view_.selected_ != nullptr;
  // Cleared before the nodes are reported and freed, so handlers find no selection.
  view_.selected_ = nullptr;
  for (auto& r : roots_) removing(r.get());
  roots_.clear();
  count_ = 0;
  clearing_ = false;
  if (hadSelection) view_.PropertyChanged("Selected");
  changed();
}

TTreeNode* TTreeNodes::Item(int Index) const {
  if (Index < 0 || Index >= count_) RaiseListIndexError(Index);
  TTreeNode* n = GetFirstNode();
  // Walks from the first node on each call; to visit the whole tree, following GetNext avoids
  // starting over for each index.
  for (int i = 0; i < Index && n; ++i) n = n->GetNext();
  return n;
}

// ---- TTreeView ----

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), items_(*this) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
}

// The body runs before items_ is destroyed, so selected_ does not outlive the nodes.
TTreeView::~TTreeView() { selected_ = nullptr; }

void TTreeView::SetSelected(TTreeNode* Node) {
  if (Node == selected_) return;
  if (Node && Node->owner_ != &items_) return;
  bool allow = true;
  if (OnChanging) OnChanging(this, Node, allow);
  if (!allow) return;
  // Stored before the notifications, so handlers that read Selected() see the new node.
  selected_ = Node;
  PropertyChanged("Selected");
  if (OnChange) OnChange(this, Node);
}

void TTreeView::SetShowLines(bool v) {
  if (v == showLines_) return;
  showLines_ = v;
  PropertyChanged("ShowLines");
}

void TTreeView::SetShowRoot(bool v) {
  if (v == showRoot_) return;
  showRoot_ = v;
  PropertyChanged("ShowRoot");
}

void TTreeView::SetShowButtons(bool v) {
  if (v == showButtons_) return;
  showButtons_ = v;
  PropertyChanged("ShowButtons");
}

void TTreeView::SetRowSelect(bool v) {
  if (v == rowSelect_) return;
  rowSelect_ = v;
  PropertyChanged("RowSelect");
}

void TTreeView::FullExpand() {
  // GetNext ignores the expanded state, so nodes inside collapsed branches are reached too.
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNext())
    if (n->HasChildren()) n->SetExpanded(true);
}

void TTreeView::FullCollapse() {
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(false);
}

bool TTreeView::selectNode(TTreeNode* Node) {
  if (!AcceptsInput() || !Node || Node->owner_ != &items_) return false;
  SetSelected(Node);
  // SetSelected may be refused by OnChanging, and OnChange may select something else, so the
  // result is read back.
  return selected_ == Node;
}
