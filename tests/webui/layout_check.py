"""What a person would find broken in a page's forms as drawn, read from the page itself, and a
walk that opens every tab of every page control of a form so that each sheet is looked at and
pictured.

A fault is one text. The checks, for every control that shows:
- it lies inside the client area of the control or form that holds it (all four sides);
- it does not overlap a sibling that shows, unless the pair is one the form's design stacks;
- it does not lie on the header (title and subtitle) of the wizard page that holds it;
- a wizard's route map shows each of its rows whole;
- its caption fits it (a button's, a check box's, a label's, a tab's);
- a tab strip whose tabs do not fit has its scroll arrows showing, or wraps its tabs in rows;
and for the form: nothing of its content reaches beyond its client area (the overflow check).
"""

import json
import os
import re

# Sibling pairs a form's design puts on one spot on purpose, both showing: none so far. A pair is
# (form, one control, the other), in either order.
STACKED = set()

CHECK = r"""((formName, stacked) => {
  const faults = [];
  const win = document.querySelector('.window[data-name="' + formName + '"]');
  if (!win) return ['the form ' + formName + ' is not on the page'];
  const showing = e => e.offsetParent !== null && getComputedStyle(e).visibility !== 'hidden';
  const label = e => (e.dataset.name || e.dataset.kind || e.tagName.toLowerCase());
  const ctls = Array.from(win.querySelectorAll('.ctl')).filter(showing)
    .filter(e => e.closest('.window') === win);
  const inner = e => {
    // The client area of what holds a control: its container's box inside the borders.
    const r = e.getBoundingClientRect(), s = getComputedStyle(e);
    const bl = parseFloat(s.borderLeftWidth) || 0, bt = parseFloat(s.borderTopWidth) || 0;
    return { left: r.left + bl, top: r.top + bt, right: r.left + bl + e.clientWidth,
             bottom: r.top + bt + e.clientHeight };
  };
  const byParent = new Map();
  for (const e of ctls) {
    const holder = e.parentElement;
    const r = e.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) continue;
    const p = inner(holder);
    const owner = e.parentElement.closest('.ctl, .client');
    const ownerName = owner && owner.classList.contains('ctl') ? label(owner) : 'the form';
    if (r.left < p.left - 1 || r.top < p.top - 1 || r.right > p.right + 1 ||
        r.bottom > p.bottom + 1)
      faults.push(label(e) + ' lies outside the client area of ' + ownerName + ' (' +
        [r.left - p.left, r.top - p.top, r.right - p.right, r.bottom - p.bottom]
          .map(Math.round).join(', ') + ')');
    if (!byParent.has(holder)) byParent.set(holder, []);
    byParent.get(holder).push(e);
    // A caption that does not fit its control: wider, or (wrapped) taller.
    const text = e.tagName === 'BUTTON' || e.tagName === 'LABEL' ||
      (e.tagName === 'SPAN' && e.children.length === 0);
    if (text && e.textContent.trim() !== '') {
      const wide = e.scrollWidth > e.clientWidth + 1;
      const tall = e.scrollHeight > e.clientHeight + 2 && e.clientHeight > 0;
      if (wide || tall)
        faults.push(label(e) + ': its caption "' + e.textContent.trim().slice(0, 40) +
          '" does not fit (' + e.scrollWidth + 'x' + e.scrollHeight + ' in ' + e.clientWidth +
          'x' + e.clientHeight + ')');
    }
  }
  for (const [holder, kids] of byParent) {
    for (let i = 0; i < kids.length; ++i) for (let j = i + 1; j < kids.length; ++j) {
      const a = kids[i].getBoundingClientRect(), b = kids[j].getBoundingClientRect();
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w <= 1 || h <= 1) continue;
      const na = label(kids[i]), nb = label(kids[j]);
      if (stacked.includes(na + '|' + nb) || stacked.includes(nb + '|' + na)) continue;
      faults.push(na + ' and ' + nb + ' overlap (' + Math.round(w) + 'x' + Math.round(h) + ')');
    }
  }
  // A wizard page's header (its title and subtitle) is drawn on the page's own top: nothing of
  // the page may lie on it.
  for (const head of win.querySelectorAll('.wizheader')) {
    if (!showing(head) || head.closest('.window') !== win) continue;
    const h = head.getBoundingClientRect();
    for (const e of Array.from(head.parentElement.children)) {
      if (e === head || !e.classList.contains('ctl') || !showing(e)) continue;
      const r = e.getBoundingClientRect();
      const w = Math.min(r.right, h.right) - Math.max(r.left, h.left);
      const t = Math.min(r.bottom, h.bottom) - Math.max(r.top, h.top);
      if (w > 1 && t > 1)
        faults.push(label(e) + ' covers the header of ' + label(head.parentElement) + ' (' +
          Math.round(w) + 'x' + Math.round(t) + ')');
    }
  }
  // A wizard's route map shows a row for each of its pages, none cut off.
  for (const map of win.querySelectorAll('.routemap')) {
    if (!showing(map) || map.closest('.window') !== win) continue;
    const m = inner(map);
    for (const row of map.querySelectorAll('.node')) {
      const r = row.getBoundingClientRect();
      if (r.bottom > m.bottom + 1)
        faults.push(label(map) + ': its row "' + row.textContent + '" is cut off (' +
          Math.round(r.bottom - m.bottom) + ')');
    }
  }
  for (const tabs of win.querySelectorAll('.tabs')) {
    if (!showing(tabs) || tabs.closest('.window') !== win) continue;
    const owner = label(tabs.parentElement);
    const wraps = getComputedStyle(tabs).flexWrap === 'wrap';
    const cut = tabs.scrollWidth > tabs.clientWidth + 1 || tabs.scrollHeight > tabs.clientHeight + 1;
    const arrows = tabs.parentElement.querySelector(':scope > .tabscroll');
    if (cut && !wraps && !(arrows && showing(arrows)))
      faults.push(owner + ': its tabs do not fit (' + tabs.scrollWidth + ' in ' +
        tabs.clientWidth + ') and no scroll arrows show');
    for (const b of tabs.querySelectorAll('button')) {
      if (b.scrollWidth > b.clientWidth + 1 && !tabs.classList.contains('vertical'))
        faults.push(owner + ': the caption of its tab "' + b.textContent + '" does not fit');
    }
  }
  return faults;
})"""


def faults(page, form):
    """The layout faults of one showing form (a list of texts)."""
    stacked = ["%s|%s" % (a, b) for f, a, b in STACKED if f == form]
    # After two frames: what the page lays out once it has drawn a change (a tab row's scroll
    # arrows) is in place.
    return page.evaluate(
        "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))"
        ".then(() => %s(%s, %s))" % (CHECK, json.dumps(form), json.dumps(stacked)))


OVERFLOW = r"""((formName) => {
  const win = document.querySelector('.window[data-name="' + formName + '"]');
  const client = win && win.querySelector(':scope > .client');
  if (!client || (client.scrollWidth <= client.clientWidth &&
                  client.scrollHeight <= client.clientHeight)) return [];
  return ['the content reaches beyond the client area of the form (' + client.scrollWidth + 'x' +
    client.scrollHeight + ' in ' + client.clientWidth + 'x' + client.clientHeight + ')'];
})"""


def overflow_faults(page, form):
    """Whether anything of a showing form reaches beyond its client area (a press that scrolls a
    control into view would then shift the whole content): a list of texts."""
    return page.evaluate("%s(%s)" % (OVERFLOW, json.dumps(form)))


def form_faults(page, form):
    """Every fault of one showing form: the checks of faults() and the overflow check."""
    return faults(page, form) + overflow_faults(page, form)


def showing_forms(page):
    """The names of the forms the page shows (windows, docked ones included)."""
    return page.evaluate(
        "Array.from(document.querySelectorAll('.window')).filter(w => w.offsetParent !== null)"
        ".map(w => w.dataset.name)")


def tab_buttons(page):
    """Each visible tab of each showing page control, the most deeply nested first: (form,
    control's id, control's name, tab's sheet), the form being the window the control is in."""
    return page.evaluate("""(() => {
      const out = [];
      const depth = e => { let d = 0; for (; e; e = e.parentElement) ++d; return d; };
      for (const b of document.querySelectorAll('.tabs button[data-tab]'))
        if (b.offsetParent !== null) {
          const pc = b.closest('.ctl');
          out.push([depth(pc), b.closest('.window').dataset.name, pc.dataset.id,
                    pc.dataset.name, b.dataset.tab]);
        }
      out.sort((x, y) => y[0] - x[0]);
      return out.map(x => x.slice(1));
    })()""")


def close_dialogs(page):
    """Answers each message box the page shows with its first button; how many there were."""
    return page.evaluate("""(() => { const boxes = Array.from(document.querySelectorAll('.dialog'));
      for (const d of boxes) { const b = d.querySelector('.buttons button'); if (b) b.click(); }
      return boxes.length; })()""")


def safe_name(text):
    return re.sub(r"[^A-Za-z0-9_.-]+", "-", text).strip("-")


def look(page, folder, prefix, key, looked):
    """Checks every showing form and keeps a picture of each: one look per form."""
    for form in showing_forms(page):
        name = form + ("" if not key else "-" + key)
        if name in looked:
            continue
        looked[name] = form_faults(page, form)
        page.screenshot(os.path.join(folder, "%s-%s.png" % (prefix, safe_name(name))),
                        '.window[data-name="%s"]' % form)


def walk(page, folder, prefix):
    """Opens every tab of every page control the page shows, nested ones and those of forms
    that show once a tab is open included, checks each showing form at each and keeps a
    picture of it (<folder>/<prefix>-<form>-<control>-<tab>.png). Returns {"<form>[-<control>-
    <tab>]": [faults]}, one entry a look."""
    page.call("Page.bringToFront")  # a tab in the background draws nothing to picture
    looked = {}
    look(page, folder, prefix, "", looked)
    seen = set()
    while True:
        # The deepest tab not opened yet: opening it hides no other tab not opened yet, so
        # every sheet's own tabs are opened while the sheet shows.
        todo = [t for t in tab_buttons(page) if (t[1], t[3]) not in seen]
        if not todo:
            return looked
        form, pc, control, tab = todo[0]
        seen.add((pc, tab))
        selector = '[data-id="%s"] > .tabs button[data-tab="%s"]' % (pc, tab)
        page.evaluate("document.querySelector(%s).click()" % json.dumps(selector))
        opened = page.wait_until(
            "(b => !!b && b.getAttribute('aria-selected') === 'true')(document.querySelector(%s))"
            " || !!document.querySelector('.dialog')" % json.dumps(selector), 10)
        if page.evaluate("!!document.querySelector('.dialog')"):
            close_dialogs(page)  # a tab that refuses to open says so in a message box
            continue
        if opened:
            look(page, folder, prefix, "%s-%s" % (control, tab), looked)
