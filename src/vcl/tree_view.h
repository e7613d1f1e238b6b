#pragma once
// Tree views: nodes in a tree, expanded and selected by code or by the user. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- TTreeView ----

class TTreeNodes;
class TTreeView;

class TTreeNode : public TObject {
 public:
  ~TTreeNode() override;
  RTL_CLASS_NAME(TTreeNode, TObject)

  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int v) { selectedIndex_ = v; }

  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int Index) const;  // raises EListError out of range
  TTreeNode* operator[](int Index) const { return Item(Index); }
  bool HasChildren() const { return !children_.empty(); }
  int Index() const;          // among its siblings
  int Level() const;          // 0 for a root
  int AbsoluteIndex() const;  // position in the whole tree, top down
  TTreeNode* getFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next node top down (children first), nullptr after the last.
  TTreeNode* GetNext() const;

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool v);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool Selected() const;
  void SetSelected(bool v);
  TTreeNodes* Owner() const { return owner_; }
  TTreeView* TreeView() const;

  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}
  std::vector<std::unique_ptr<TTreeNode>>& siblings() const;

  TTreeNodes* owner_;
  TTreeNode* parent_;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  std::string text_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool expanded_ = false;
};

// The nodes of a tree view, owned by it. Count and Item count every node top down.
class TTreeNodes : public TObject {
 public:
  explicit TTreeNodes(TTreeView& view) : view_(view) {}
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;
  ~TTreeNodes() override;
  RTL_CLASS_NAME(TTreeNodes, TObject)

  // A new last sibling of Sibling (a root when Sibling is nullptr).
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
  // A new first sibling of Sibling.
  TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
  // A new last child of Parent (a root when Parent is nullptr).
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
  // A new node just before Sibling (at the end of the roots when nullptr).
  TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);

  void Delete(TTreeNode* Node);
  void Clear();
  int Count() const { return count_; }
  TTreeNode* Item(int Index) const;  // raises EListError out of range
  TTreeNode* operator[](int Index) const { return Item(Index); }
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  TTreeView* Owner() const { return &view_; }
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

 private:
  friend class TTreeNode;
  TTreeNode* insertAt(TTreeNode* parent, int index, const std::string& S, void* Ptr);
  std::vector<std::unique_ptr<TTreeNode>>& listOf(TTreeNode* parent) {
    return parent ? parent->children_ : roots_;
  }
  void changed();
  void removing(TTreeNode* node);

  TTreeView& view_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int count_ = 0;
  int updating_ = 0;
  bool clearing_ = false;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// Selecting a node, by code or by the user, asks OnChanging (which may refuse) and then fires
// OnChange, as the system control notifies both. Deleting the selected node selects its next
// sibling, else the previous one, else its parent (OnChange only); Clear leaves no selection
// and fires nothing.
class TTreeView : public TWinControl {
 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;
  RTL_CLASS_NAME(TTreeView, TWinControl)

  TTreeNodes* Items() { return &items_; }
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* Node);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool v);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool v);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool v) { autoExpand_ = v; }
  void FullExpand();
  void FullCollapse();

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnExpanded;
  TTVExpandedEvent OnCollapsed;
  TTVExpandedEvent OnDeletion;

  bool selectNode(TTreeNode* Node);

 private:
  friend class TTreeNodes;
  friend class TTreeNode;
  void nodeRemoving(TTreeNode* node, bool clearing);
  TTreeNodes items_;
  TTreeNode* selected_ = nullptr;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool showButtons_ = true;
  bool rowSelect_ = false;
  bool autoExpand_ = false;
};
