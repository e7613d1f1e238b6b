/*
 * Supplies the one HTML page through which a browser shows and works the model's forms. Its script
 * opens a WebSocket, takes a snapshot of forms and dialogs, and then applies the changes that
 * follow to three maps keyed by control id: model nodes, their elements and their picture URLs.
 * Nodes go into the map first and are drawn from it, and a change updates the node before its
 * element. What the person does goes back as small JSON messages, and the model's reply, not the
 * page, settles most of what is shown. The C++ side just hands out the constant text.
 */
#include "webui/page.h"

namespace webui {

namespace {

constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Forms</title>
<style>
body { margin: 0; background: #3a6ea5; font-family: Tahoma, sans-serif; font-size: 11px; }
#desktop { position: relative; min-height: 100vh; }
/* Each window stacks its controls within itself: a later window covers every control of an
   earlier one, whatever their z-order inside their own windows. */
.window { position: absolute; background: #f0f0f0; border: 1px solid #0a246a;
  box-shadow: 2px 2px 8px rgba(0,0,0,.4); display: flex; flex-direction: column;
  isolation: isolate; }
.window.modal { z-index: 1000; }
/* A form without a border (one docked into another's control): no caption, no frame. */
.window.borderless { border: none; box-shadow: none; }
.titlebar { background: #0a246a; color: #fff; padding: 2px 4px; display: flex;
  align-items: center; font-weight: bold; user-select: none; cursor: move; }
.titlebar .caption { flex: 1; overflow: hidden; white-space: nowrap; }
.titlebar button { font-size: 10px; padding: 0 5px; }
.menubar { display: flex; flex-wrap: wrap; background: #f0f0f0; border-bottom: 1px solid #ccc; }
.menubar > .menu { position: relative; }
.menu > button { background: none; border: none; padding: 2px 8px; font: inherit;
  white-space: nowrap; }
.menu .items { display: none; position: absolute; left: 0; top: 100%; background: #fff;
  border: 1px solid #888; min-width: 140px; z-index: 2000; }
.menu.open > .items, .menu .menu.open > .items { display: block; }
.menu .items .menu .items { left: 100%; top: 0; }
.items button { display: block; width: 100%; text-align: left; background: none; border: none;
  padding: 3px 16px; font: inherit; }
.items button:hover, .items button:focus { background: #3399ff; color: #fff; }
.items hr { margin: 2px 0; }
/* The client area is the form's size in the model; caption and menu bar come on top of it. */
.client { position: relative; flex: none; overflow: hidden; }
.ctl { position: absolute; box-sizing: border-box; margin: 0; font: inherit; }
fieldset.ctl { border: 1px solid #a0a0a0; padding: 0; }
fieldset.ctl > legend { margin-left: 6px; padding: 0 2px; }
.groupbox { border: 1px solid #a0a0a0; border-top-color: transparent; }
.groupbox::before { content: ""; position: absolute; left: -1px; right: -1px; top: 6px;
  border-top: 1px solid #a0a0a0; }
.groupbox > .legend { position: absolute; left: 6px; top: 0; padding: 0 2px; line-height: 13px;
  background: #f0f0f0; white-space: nowrap; z-index: 1; }
/* The tab strip takes the page control's room outside its sheets; tabs that do not fit scroll. */
.tabs { position: absolute; display: flex; gap: 2px; overflow: auto; scrollbar-width: none;
  box-sizing: border-box; }
.tabs button { flex: none; white-space: nowrap; padding: 0 6px; }
.tabs.vertical { flex-direction: column; }
.tabscroll { position: absolute; display: flex; align-items: stretch; }
.tabscroll button { padding: 0; font-size: 8px; width: 17px; }
/* The sheets' layer covers the whole control: only the sheets in it take the mouse. */
.sheets { position: absolute; inset: 0; pointer-events: none; }
.sheets > * { pointer-events: auto; }
.tabs.vertical button { writing-mode: vertical-rl; padding: 6px 0; overflow: hidden;
  text-overflow: ellipsis; flex: 0 1 auto; min-height: 0; }
.tabs button[aria-selected=true] { background: #fff; font-weight: bold; }
.status { display: flex; border-top: 1px solid #a0a0a0; }
.status span { border-right: 1px solid #a0a0a0; padding: 1px 4px; overflow: hidden;
  white-space: nowrap; }
.tree ul { list-style: none; padding-left: 14px; margin: 0; }
.tree li > span[aria-selected=true], .listview tr[aria-selected=true] { background: #3399ff;
  color: #fff; }
.tree, .listview, .rich { overflow: auto; background: #fff; border: 1px solid #a0a0a0; }
.listview table { border-collapse: collapse; width: 100%; }
.listview th { text-align: left; background: #f0f0f0; border: 1px solid #ccc; }
.rich p { margin: 0; white-space: pre-wrap; min-height: 1em; }
.led { border-radius: 50%; }
.leddot { border-radius: 50%; border: 1px solid #404040; display: inline-block; }
.leddot.lit { box-shadow: 0 0 4px 1px currentColor; }
.meterbox { display: flex; align-items: center; }
.meterbox meter { width: 100%; height: 100%; }
.meterbox.vertical meter { writing-mode: vertical-lr; direction: rtl; }
.meterbox .reading { position: absolute; inset: 0; display: flex; align-items: center;
  justify-content: center; font-size: 9px; pointer-events: none; }
.routemap { overflow: hidden; border-right: 1px solid #a0a0a0; }
.routemap .node { position: absolute; left: 0; right: 0; padding: 0 6px 0 16px;
  white-space: nowrap; overflow: hidden; text-overflow: ellipsis; box-sizing: border-box;
  cursor: default; }
.routemap .node::before { content: ""; position: absolute; left: 5px; top: 50%; width: 5px;
  height: 5px; margin-top: -3px; border-radius: 50%; background: currentColor; }
.routemap .node.current { background: #0a246a; color: #fff; font-weight: bold; }
.routemap .node[aria-disabled=true] { color: #a0a0a0; }
.wizheader { position: absolute; left: 0; right: 0; top: 0; box-sizing: border-box;
  padding: 8px 12px; overflow: hidden; pointer-events: none; }
.wizheader.divider { border-bottom: 1px solid #a0a0a0; }
.wizheader .title { font-weight: bold; font-size: 13px; white-space: nowrap; overflow: hidden;
  text-overflow: ellipsis; }
.wizheader .subtitle { margin: 4px 0 0 12px; }
.segments { background: #101010 !important; color: #40ff40 !important; font-family: monospace; text-align: right;
  overflow: hidden; white-space: nowrap; padding: 0 2px; }
#overlay { position: fixed; inset: 0; background: rgba(0,0,0,.25); display: none;
  z-index: 900; }
.dialog { position: fixed; left: 50%; top: 30%; transform: translate(-50%, 0);
  background: #f0f0f0; border: 1px solid #0a246a; min-width: 260px; z-index: 3000;
  box-shadow: 2px 2px 12px rgba(0,0,0,.5); }
.dialog .body { padding: 12px; white-space: pre-wrap; }
.dialog .buttons { padding: 8px; display: flex; gap: 6px; justify-content: center; }
#connection { position: fixed; right: 4px; bottom: 4px; color: #fff; }
</style>
</head>
<body>
<div id="desktop" role="application"></div>
<div id="overlay"></div>
<div id="connection" role="status" aria-live="polite">Connecting...</div>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token") || "";
const desktop = document.getElementById("desktop");
const overlay = document.getElementById("overlay");
const nodes = new Map();     // id -> model node
const elements = new Map();  // id -> element
const pictures = new Map();  // id -> object URL
let ws = null;

function send(o) { if (ws && ws.readyState === 1) ws.send(JSON.stringify(o)); }
function input(id, e, extra) { send(Object.assign({ t: "input", id: id, e: e }, extra || {})); }
function shiftOf(ev) {
  return (ev.shiftKey ? 1 : 0) | (ev.altKey ? 2 : 0) | (ev.ctrlKey ? 4 : 0);
}
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function strip(caption) { return (caption || "").replace(/&(.)/g, "$1"); }
function isForm(n) { return n.state && n.state.modal !== undefined; }
// A kind of the program's own is drawn as the standard kind it derives from (its "base").
function kindIs(n, ...names) {
  return names.some(k => [n.kind, n.base].some(x => !!x && (x === k || x.endsWith(k))));
}
// The LED of a kit's LED frame (its picture control imgLED) is drawn from the frame's state.
function ledOf(n) {
  const p = nodes.get(n.parent);
  return n.name === "imgLED" && p && p.state && p.state.led ? p.state.led : null;
}
function ledText(led) {
  return led.colorName + (led.blinking ? ", blinking" : led.lit ? ", on" : ", off");
}

function applyCommon(n, e) {
  e.dataset.id = n.id;
  e.dataset.name = n.name || "";
  e.dataset.kind = n.kind;
  if (!isForm(n)) {
    e.style.left = n.bounds[0] + "px"; e.style.top = n.bounds[1] + "px";
    e.style.width = n.bounds[2] + "px"; e.style.height = n.bounds[3] + "px";
  }
  e.style.display = n.visible ? "" : "none";
  // A transparent label shows what lies under it, whatever its own colour.
  if (n.color && !kindIs(n, "Button", "BitBtn", "Edit", "Memo") && !(n.state || {}).transparent)
    e.style.backgroundColor = n.color;
  if (n.font) {
    e.style.fontFamily = n.font.name + ", sans-serif";
    e.style.fontSize = Math.round(n.font.size * 4 / 3) + "px";
    e.style.color = n.font.color;
    e.style.fontWeight = n.font.bold ? "bold" : "";
    e.style.fontStyle = n.font.italic ? "italic" : "";
    e.style.textDecoration = n.font.underline ? "underline" : "";
  }
  e.title = n.showHint ? n.hint : "";
  if ("disabled" in e) e.disabled = !n.enabled;
  e.setAttribute("aria-disabled", n.enabled ? "false" : "true");
  if (n.tabStop === false && e.tabIndex >= 0) e.tabIndex = -1;
}

function pointer(n, e) {
  e.addEventListener("pointerdown", ev => {
    if (ev.target.closest(".ctl") !== e) return;
    const r = e.getBoundingClientRect();
    input(n.id, "mousedown", { button: ev.button === 2 ? 1 : ev.button === 1 ? 2 : 0,
      shift: shiftOf(ev), x: Math.round(ev.clientX - r.left), y: Math.round(ev.clientY - r.top) });
  });
  e.addEventListener("pointerup", ev => {
    if (ev.target.closest(".ctl") !== e) return;
    const r = e.getBoundingClientRect();
    input(n.id, "mouseup", { button: ev.button === 2 ? 1 : ev.button === 1 ? 2 : 0,
      shift: shiftOf(ev), x: Math.round(ev.clientX - r.left), y: Math.round(ev.clientY - r.top) });
  });
}
// Keys go to the model as the keys of a window; an input the browser edits itself keeps the
// keys that edit (they come as the whole new text), a button those that press it (a click).
function keys(n, e, textual, pressKeys) {
  const special = k => !textual || ["Enter", "Escape", "Tab", "F1", "F2", "F3", "F4", "F5", "F6",
    "F7", "F8", "F9", "F10", "F11", "F12", "PageUp", "PageDown"].includes(k);
  const pressing = k => pressKeys && (k === "Enter" || k === " ");
  e.addEventListener("keydown", ev => {
    if (ev.target !== e && !e.contains(ev.target)) return;
    if (special(ev.key) && !pressing(ev.key)) input(n.id, "keydown", { key: ev.keyCode, shift: shiftOf(ev) });
    if (!textual && ev.key.length === 1) input(n.id, "keypress", { text: ev.key });
  });
  e.addEventListener("keyup", ev => {
    if (special(ev.key) && !pressing(ev.key)) input(n.id, "keyup", { key: ev.keyCode, shift: shiftOf(ev) });
  });
  e.addEventListener("focus", () => input(n.id, "focus"));
}

function richParagraphs(box, lines) {
  box.textContent = "";
  for (const runs of lines) {
    const p = el("p");
    for (const r of runs) {
      const s = el("span", "", r.text);
      s.style.fontFamily = r.font.name + ", sans-serif";
      s.style.fontSize = Math.round(r.font.size * 4 / 3) + "px";
      s.style.color = r.font.color;
      if (r.back && r.back !== "#ffffff") s.style.backgroundColor = r.back;
      if (r.font.bold) s.style.fontWeight = "bold";
      if (r.font.italic) s.style.fontStyle = "italic";
      if (r.font.underline) s.style.textDecoration = "underline";
      p.appendChild(s);
    }
    box.appendChild(p);
  }
}

function treeList(n, items) {
  const ul = el("ul");
  ul.setAttribute("role", "group");
  for (const t of items) {
    const li = el("li");
    li.setAttribute("role", "treeitem");
    li.setAttribute("aria-expanded", t.expanded ? "true" : "false");
    const s = el("span", "", t.text);
    s.tabIndex = 0;
    s.setAttribute("aria-selected", t.selected ? "true" : "false");
    s.addEventListener("click", () => input(n.id, "select", { index: t.index }));
    li.appendChild(s);
    if (t.nodes.length && t.expanded) li.appendChild(treeList(n, t.nodes));
    ul.appendChild(li);
  }
  return ul;
}

// The element of one control, with a container for its children (kids).
function build(n) {
  const s = n.state || {};
  let e, kids = null;
  if (isForm(n)) {
    const borderless = s.borderStyle === 0;
    e = el("div", "window" + (s.modal ? " modal" : "") + (borderless ? " borderless" : ""));
    e.setAttribute("role", n.parent ? "region" : "dialog");
    e.setAttribute("aria-label", strip(n.text));
    if (!borderless) {
      const bar = el("div", "titlebar");
      const cap = el("span", "caption", n.text);
      const close = el("button", "", "\u00d7");
      close.setAttribute("aria-label", "Close");
      close.addEventListener("click", () => input(n.id, "close"));
      bar.append(cap, close);
      drag(bar, e);
      e.appendChild(bar);
    }
    // A form docked into another's control has no menu bar, as no child window has one: its
    // menu shows only when the form stands on its own.
    if (n.menu && n.menu.length && !n.parent) e.appendChild(menuBar(n.menu));
    kids = el("div", "client");
    e.appendChild(kids);
    placeForm(e, kids, n.bounds);
    applyCommon(n, e);
    e.style.display = "";
    return [e, kids];
  }
  if (kindIs(n, "Button", "BitBtn", "SpeedButton")) {
    // A picture button without a caption says what its hint says.
    e = el("button", "ctl", strip(n.text) || n.hint || "");
    e.type = "button";
    if (s.down) e.setAttribute("aria-pressed", "true");
    pointer(n, e);
    e.addEventListener("click", ev => { if (ev.detail === 0) input(n.id, "click"); });
    keys(n, e, true, true);
  } else if (kindIs(n, "CheckBox", "RadioButton")) {
    e = el("label", "ctl");
    const box = el("input");
    box.type = kindIs(n, "RadioButton") ? "radio" : "checkbox";
    box.checked = !!s.checked;
    box.indeterminate = s.checkState === 2;
    box.disabled = !n.enabled;
    box.addEventListener("click", ev => {
      ev.preventDefault();
      input(n.id, "check", { value: box.type === "radio" ? 1 : (box.checked ? 1 : 0) });
    });
    e.append(box, document.createTextNode(strip(n.text)));
  } else if (kindIs(n, "RichEdit")) {
    e = el("div", "ctl rich");
    e.setAttribute("role", "document");
    e.tabIndex = 0;
    richParagraphs(e, s.rich || []);
    keys(n, e, false);
  } else if (kindIs(n, "Memo")) {
    e = el("textarea", "ctl");
    e.value = (s.lines || []).join("\n");
    e.readOnly = !!s.readOnly;
    e.addEventListener("input", () => input(n.id, "text", { text: e.value.replace(/\n/g, "\r\n") }));
    keys(n, e, true);
  } else if (kindIs(n, "Edit")) {
    e = el("input", "ctl");
    e.type = s.password ? "password" : "text";
    e.value = n.text;
    e.readOnly = !!s.readOnly;
    if (s.maxLength) e.maxLength = s.maxLength;
    e.addEventListener("input", () => input(n.id, "text", { text: e.value }));
    keys(n, e, true);
  } else if (kindIs(n, "ComboBox")) {
    e = el("select", "ctl");
    (s.items || []).forEach((t, i) => { const o = el("option", "", t); o.value = i; e.appendChild(o); });
    e.selectedIndex = s.itemIndex;
    e.addEventListener("change", () => input(n.id, "select", { index: e.selectedIndex }));
  } else if (kindIs(n, "CheckListBox")) {
    e = el("div", "ctl listview");
    e.setAttribute("role", "listbox");
    (s.items || []).forEach((t, i) => {
      const l = el("label"); const b = el("input"); b.type = "checkbox";
      b.checked = !!(s.checked || [])[i];
      b.addEventListener("click", ev => { ev.preventDefault(); input(n.id, "check", { index: i }); });
      l.append(b, document.createTextNode(t));
      l.style.display = "block";
      l.addEventListener("click", () => input(n.id, "select", { index: i }));
      e.appendChild(l);
    });
  } else if (kindIs(n, "ListBox")) {
    e = el("select", "ctl");
    e.size = Math.max(2, Math.floor(n.bounds[3] / 14));
    e.multiple = !!s.multiSelect;
    (s.items || []).forEach((t, i) => {
      const o = el("option", "", t); o.value = i;
      o.selected = (s.selected || []).includes(i);
      // Chromium gives a list's clicks to the list, not to its items: a single choice comes
      // as the list's change, by mouse or keys alike.
      if (e.multiple)
        o.addEventListener("click", ev => input(n.id, "select", { index: i, shift: shiftOf(ev) }));
      e.appendChild(o);
    });
    if (!e.multiple) e.addEventListener("change", () => input(n.id, "select", { index: e.selectedIndex }));
    e.addEventListener("keyup", ev => {
      if (e.multiple && ev.key.startsWith("Arrow")) input(n.id, "select", { index: e.selectedIndex });
    });
  } else if (kindIs(n, "RadioGroup")) {
    e = el("fieldset", "ctl");
    e.appendChild(el("legend", "", strip(n.text)));
    (s.items || []).forEach((t, i) => {
      const l = el("label"); const b = el("input"); b.type = "radio";
      b.name = "rg" + n.id; b.checked = s.itemIndex === i;
      b.addEventListener("click", ev => { ev.preventDefault(); input(n.id, "select", { index: i }); });
      l.append(b, document.createTextNode(strip(t)));
      l.style.display = "block";
      e.appendChild(l);
    });
  } else if (kindIs(n, "GroupBox")) {
    // A frame with its caption on the top line; the children's place is the model's, from the
    // box's outer corner (the model keeps them inside the frame and below the caption).
    e = el("div", "ctl groupbox");
    e.setAttribute("role", "group");
    e.setAttribute("aria-label", strip(n.text));
    if (n.text) e.appendChild(el("span", "legend", strip(n.text)));
    kids = el("div"); kids.style.position = "absolute"; kids.style.inset = "-1px";
    e.appendChild(kids);
  } else if (kindIs(n, "TrackBar", "ScrollBar")) {
    e = el("input", "ctl");
    e.type = "range"; e.min = s.min; e.max = s.max; e.value = s.position;
    if (s.vertical) { e.style.writingMode = "vertical-lr"; e.setAttribute("aria-orientation", "vertical"); }
    e.addEventListener("input", () => input(n.id, "position", { value: parseInt(e.value, 10) }));
  } else if (kindIs(n, "UpDown")) {
    e = el("div", "ctl");
    const up = el("button", "", "\u25b2"), dn = el("button", "", "\u25bc");
    up.setAttribute("aria-label", "Up"); dn.setAttribute("aria-label", "Down");
    up.addEventListener("click", () => input(n.id, "position", { value: 1 }));
    dn.addEventListener("click", () => input(n.id, "position", { value: -1 }));
    e.append(up, dn);
  } else if (kindIs(n, "ProgressBar", "PeakMeter")) {
    // A bar with its value and range, in words for a screen reader too.
    e = el("div", "ctl meterbox" + (s.vertical ? " vertical" : ""));
    const m = el("meter");
    m.min = s.min; m.max = s.max; m.value = s.position;
    if (s.color2Position !== undefined) { m.low = s.color2Position; m.high = s.color3Position; m.optimum = s.min; }
    const reading = s.position + " (" + s.min + "\u2013" + s.max + ")";
    m.setAttribute("aria-label", (n.name || n.kind) + " " + reading);
    e.append(m, el("span", "reading", reading));
  } else if (kindIs(n, "SegmentDisplay")) {
    e = el("output", "ctl segments", n.text);
  } else if (kindIs(n, "Image") && ledOf(n)) {
    const led = ledOf(n);
    e = el("span", "ctl leddot" + (led.lit ? " lit" : ""));
    e.setAttribute("role", "img");
    e.setAttribute("aria-label", "LED " + ledText(led));
    e.dataset.led = led.blinking ? "blinking" : led.lit ? "on" : "off";
    pointer(n, e);
  } else if (kindIs(n, "PageControl")) {
    e = el("div", "ctl");
    const tabs = el("div", "tabs");
    tabs.setAttribute("role", "tablist");
    (s.tabs || []).forEach((t, i) => {
      if (!t.tabVisible) return;
      const b = el("button", "", strip(t.caption));
      b.setAttribute("role", "tab");
      const sheet = nodes.get(t.page);
      if (sheet) b.dataset.tab = sheet.name;  // the sheet's name: "[data-tab=tabNavigate]"
      b.setAttribute("aria-selected", t.page === s.activePage ? "true" : "false");
      // A tab is chosen when the button goes down, as the platform's tab strip does: a redraw
      // between press and release (the strip is drawn anew when the sheets change) cannot lose
      // it. A click from the keyboard (no pointer: detail 0) chooses it too.
      b.addEventListener("mousedown", ev => { if (ev.button === 0) input(n.id, "page", { index: i }); });
      b.addEventListener("click", ev => { if (ev.detail === 0) input(n.id, "page", { index: i }); });
      tabs.appendChild(b);
    });
    placeTabs(n, tabs);
    e.appendChild(tabs);
    if (!tabs.classList.contains("vertical")) e.appendChild(tabScroller(tabs));
    // The sheets' own bounds leave the tab strip's room.
    kids = el("div", "sheets");
    e.appendChild(kids);
  } else if (kindIs(n, "StatusBar")) {
    e = el("div", "ctl status");
    e.setAttribute("role", "status");
    if (s.simplePanel) e.appendChild(el("span", "", s.simpleText));
    // The last panel reaches to the bar's right end, as the platform's status bar draws it.
    else (s.panels || []).forEach((p, i, all) => {
      const sp = el("span", "", p.text);
      if (i < all.length - 1) sp.style.width = p.width + "px"; else sp.style.flex = "1";
      e.appendChild(sp);
    });
  } else if (kindIs(n, "TreeView")) {
    e = el("div", "ctl tree");
    e.setAttribute("role", "tree");
    e.appendChild(treeList(n, s.nodes || []));
  } else if (kindIs(n, "ListView")) {
    e = el("div", "ctl listview");
    const t = el("table"); t.setAttribute("role", "grid");
    const head = el("tr");
    for (const c of s.columns || []) { const th = el("th", "", c.caption); th.style.width = c.width + "px"; head.appendChild(th); }
    t.appendChild(head);
    (s.items || []).forEach((it, i) => {
      const tr = el("tr");
      tr.setAttribute("aria-selected", it.selected ? "true" : "false");
      tr.tabIndex = 0;
      const first = el("td", "", it.caption);
      if (s.checkboxes) {
        const b = el("input"); b.type = "checkbox"; b.checked = it.checked; b.disabled = true;
        first.prepend(b);
      }
      tr.appendChild(first);
      for (const sub of it.subItems) tr.appendChild(el("td", "", sub));
      tr.addEventListener("click", ev => input(n.id, "select", { index: i, shift: shiftOf(ev) }));
      t.appendChild(tr);
    });
    e.appendChild(t);
  } else if (kindIs(n, "Image", "Chromium")) {
    e = el("img", "ctl");
    e.alt = n.name || "";
    e.style.objectFit = s.stretch ? (s.proportional ? "contain" : "fill") : "none";
    if (!s.center) e.style.objectPosition = "left top";
    if (pictures.has(n.id)) e.src = pictures.get(n.id);
    pointer(n, e);
    // An embedded browser's page is its pictures; the person's keys go to it as well.
    if (kindIs(n, "Chromium")) {
      e.tabIndex = 0;
      e.draggable = false;
      keys(n, e, false, false);
    }
  } else if (kindIs(n, "Label")) {
    e = el(s.focusControl ? "label" : "span", "ctl", strip(n.text));
    e.style.whiteSpace = s.wordWrap ? "normal" : "nowrap";
    e.style.textAlign = ["left", "right", "center"][s.alignment || 0];
    if (s.transparent) e.style.backgroundColor = "transparent";
    pointer(n, e);
  } else if (s.routeNodes) {
    // A wizard's route map: a row a page from itemsTop down, the active page's marked; a
    // press goes to the map as the mouse's, and the map finds the row's page.
    e = el("div", "ctl routemap");
    e.setAttribute("role", "list");
    e.setAttribute("aria-label", "Route map");
    const top = s.itemsTop ?? 8, h = s.itemHeight ?? 25;
    s.routeNodes.forEach((r, i) => {
      const row = el("div", "node" + (i === s.activeNode ? " current" : ""), strip(r.caption));
      row.setAttribute("role", "listitem");
      row.title = strip(r.caption);
      row.dataset.node = i;
      if (i === s.activeNode) row.setAttribute("aria-current", "step");
      if (!r.enabled) row.setAttribute("aria-disabled", "true");
      row.style.top = (top + i * h) + "px"; row.style.height = h + "px";
      row.style.lineHeight = h + "px";
      e.appendChild(row);
    });
    pointer(n, e);
  } else if (kindIs(n, "Bevel")) {
    e = el("div", "ctl");
    e.style.border = "1px groove #a0a0a0";
  } else {
    // Panels, frames, tab sheets, scroll boxes, paint boxes and kinds the page does not know.
    e = el("div", "ctl");
    if (kindIs(n, "Led", "LED")) e.classList.add("led");
    if (s.color) e.style.backgroundColor = s.color;  // a described kind's own colour (an LED's)
    if (kindIs(n, "Panel") && s.showCaption !== false && n.text) {
      const c = el("span", "", strip(n.text));
      c.style.position = "absolute"; c.style.inset = "0"; c.style.display = "flex";
      c.style.alignItems = "center";
      c.style.justifyContent = ["flex-start", "flex-end", "center"][s.alignment ?? 2];
      c.style.padding = "0 4px";
      e.appendChild(c);
    }
    // The bevel is drawn inside the panel's box and takes no room: the model aligns the
    // children to the panel's edges.
    if (kindIs(n, "Panel")) {
      e.style.border = "none";
      e.style.boxShadow = s.bevelOuter ? "inset 1px 1px 0 #fff, inset -1px -1px 0 #a0a0a0" : "";
    }
    if (kindIs(n, "TabSheet")) e.setAttribute("role", "tabpanel");
    if (s.header && s.header.visible && s.header.height > 0) {
      // A wizard page's header: its title and subtitle on the header's height at the top.
      const h = el("div", "wizheader" + (s.header.divider ? " divider" : ""));
      h.style.height = s.header.height + "px";
      if (s.header.color) h.style.backgroundColor = s.header.color;
      h.append(el("div", "title", strip(s.header.title)), el("div", "subtitle", strip(s.header.subtitle)));
      e.appendChild(h);
    }
    kids = e;
    pointer(n, e);
  }
  applyCommon(n, e);
  // A segment display is lit in its font's colour when the model gives it one (the
  // countdown's red), else in the display's own green.
  if (kindIs(n, "SegmentDisplay") && n.font && n.font.color && n.font.color !== "#000000")
    e.style.setProperty("color", n.font.color, "important");
  const led = kindIs(n, "Image") && ledOf(n);
  if (led) {
    // Lit in its colour, dark when off (after the common colours, which it replaces).
    e.style.color = led.color;
    e.style.backgroundColor = led.lit ? led.color : "color-mix(in srgb, " + led.color + " 25%, black)";
  }
  return [e, kids];
}

// A form's window: at the form's place, its client area of the form's size.
function placeForm(win, client, b) {
  win.style.left = b[0] + "px"; win.style.top = b[1] + "px"; win.style.width = b[2] + "px";
  client.style.width = b[2] + "px"; client.style.height = b[3] + "px";
}
// The tab strip on the side of the page control its sheets leave free (the model's tab
// position): a row above or below them, a column left or right of them.
function placeTabs(n, tabs) {
  const [, , w, h] = n.bounds;
  const sheets = n.children || [];
  const sheet = sheets.find(c => c.id === n.state.activePage && c.bounds[2] > 0 && c.bounds[3] > 0) ||
    sheets.find(c => c.bounds[2] > 0 && c.bounds[3] > 0);
  const [x, y, sw, sh] = sheet ? sheet.bounds : [0, 20, w, h - 20];
  let box;
  if (y > 0) box = [0, 0, w, y];
  else if (x > 0) box = [0, 0, x, h];
  else if (sw < w) box = [sw, 0, w - sw, h];
  else if (sh < h) box = [0, sh, w, h - sh];
  else box = [0, 0, w, 0];
  tabs.style.left = box[0] + "px"; tabs.style.top = box[1] + "px";
  tabs.style.width = box[2] + "px"; tabs.style.height = box[3] + "px";
  if (box[2] < box[3]) tabs.classList.add("vertical");
}

// The arrows a tab row shows at its right end when its tabs do not fit: each scrolls the row by
// one tab. They show only while the row is cut, and the row then leaves them their room.
function tabScroller(tabs) {
  const box = el("div", "tabscroll");
  const back = el("button", "", "\u25c0"), on = el("button", "", "\u25b6");
  back.setAttribute("aria-label", "Scroll the tabs left");
  on.setAttribute("aria-label", "Scroll the tabs right");
  back.tabIndex = -1; on.tabIndex = -1;
  const step = dir => {
    const bs = Array.from(tabs.children);
    const left = tabs.scrollLeft;
    const next = dir > 0 ? bs.find(b => b.offsetLeft > left + 1) :
      bs.slice().reverse().find(b => b.offsetLeft < left - 1);
    tabs.scrollLeft = next ? next.offsetLeft : (dir > 0 ? tabs.scrollWidth : 0);
  };
  back.addEventListener("click", () => step(-1));
  on.addEventListener("click", () => step(1));
  box.append(back, on);
  box.style.display = "none";
  const arrows = 34;
  const width = parseFloat(tabs.style.width) || 0;
  const fit = () => {
    const last = tabs.lastElementChild;
    const cut = !!last && width > arrows && last.offsetLeft + last.offsetWidth > width + 1;
    const wanted = (cut ? width - arrows : width) + "px";
    if (tabs.style.width !== wanted) tabs.style.width = wanted;
    box.style.display = cut ? "" : "none";
    if (!cut) return;
    box.style.top = tabs.style.top;
    box.style.height = tabs.style.height;
    box.style.width = arrows + "px";
    box.style.left = (parseFloat(tabs.style.left) + width - arrows) + "px";
    const chosen = tabs.querySelector("[aria-selected=true]");
    if (!chosen) return;
    if (chosen.offsetLeft < tabs.scrollLeft) tabs.scrollLeft = chosen.offsetLeft;
    const right = chosen.offsetLeft + chosen.offsetWidth;
    if (right > tabs.scrollLeft + tabs.clientWidth) tabs.scrollLeft = right - tabs.clientWidth;
  };
  // The row's size, and each tab's (a caption drawn bold once chosen), can change what fits.
  const watch = new ResizeObserver(fit);
  watch.observe(tabs);
  for (const b of tabs.children) watch.observe(b);
  return box;
}

function drag(bar, win) {
  bar.addEventListener("pointerdown", ev => {
    if (ev.target.tagName === "BUTTON") return;
    const x0 = ev.clientX - win.offsetLeft, y0 = ev.clientY - win.offsetTop;
    const move = m => { win.style.left = (m.clientX - x0) + "px"; win.style.top = (m.clientY - y0) + "px"; };
    const up = () => { removeEventListener("pointermove", move); removeEventListener("pointerup", up); };
    addEventListener("pointermove", move); addEventListener("pointerup", up);
  });
}

function menuBar(items) {
  const bar = el("div", "menubar");
  bar.setAttribute("role", "menubar");
  for (const m of items) if (m.visible) bar.appendChild(menuItem(m, true));
  return bar;
}
function menuItem(m, top) {
  if (m.line) return el("hr");
  const wrap = el("div", "menu");
  const b = el("button", "", strip(m.caption) + (m.checked ? " \u2713" : "") +
    (m.shortCut ? "  " + m.shortCut : ""));
  b.setAttribute("role", "menuitem");
  b.dataset.name = m.name; b.dataset.id = m.id;
  b.disabled = !m.enabled;
  if (m.menu.length) {
    b.setAttribute("aria-haspopup", "true");
    const list = el("div", "items");
    list.setAttribute("role", "menu");
    for (const c of m.menu) if (c.visible) list.appendChild(menuItem(c, false));
    b.addEventListener("click", ev => { ev.stopPropagation(); wrap.classList.toggle("open"); });
    wrap.append(b, list);
  } else {
    b.addEventListener("click", () => {
      document.querySelectorAll(".menu.open").forEach(x => x.classList.remove("open"));
      send({ t: "menu", id: m.id });
    });
    wrap.appendChild(b);
  }
  return wrap;
}
document.addEventListener("click", () =>
  document.querySelectorAll(".menu.open").forEach(x => x.classList.remove("open")));

function index(n, parent) {
  nodes.set(n.id, n); n.parent = parent;
  for (const c of n.children || []) index(c, n.id);
}
function forget(n) {
  nodes.delete(n.id); elements.delete(n.id);
  for (const c of n.children || []) forget(c);
}
// Draws a node and its subtree; returns the element.
function draw(n) {
  const [e, kids] = build(n);
  elements.set(n.id, e);
  e._kids = kids;
  const children = (n.children || []).slice();
  children.sort((a, b) => (a.tabOrder ?? -1) - (b.tabOrder ?? -1));
  for (const c of children) {
    const ce = draw(c);
    ce.style.zIndex = String((n.children || []).indexOf(c) + 1);
    if (kids) kids.appendChild(ce);
  }
  if (kindIs(n, "PageControl")) showActivePage(n);
  return e;
}
function showActivePage(n) {
  for (const c of n.children || []) {
    const ce = elements.get(c.id);
    if (ce) ce.style.display = c.id === n.state.activePage && c.visible ? "" : "none";
  }
}
// Rebuilds one control's element, keeping its children's elements.
function redraw(id) {
  const n = nodes.get(id), old = elements.get(id);
  if (!n || !old) return;
  const focused = old.contains(document.activeElement) && !(old._kids && old._kids !== old &&
    old._kids.contains(document.activeElement));
  const [e, kids] = build(n);
  const oldKids = old._kids;
  // Only the elements of the control's children move into the new element: what the old one
  // drew of itself (a panel's caption, a group's legend) goes with it.
  if (oldKids && kids) {
    const mine = new Set((n.children || []).map(c => elements.get(c.id)).filter(x => x));
    for (const c of Array.from(oldKids.children)) if (mine.has(c)) kids.appendChild(c);
  }
  e._kids = kids;
  e.style.zIndex = old.style.zIndex;
  old.replaceWith(e);
  elements.set(id, e);
  if (kindIs(n, "PageControl")) showActivePage(n);
  const p = nodes.get(n.parent);
  if (p && kindIs(p, "PageControl")) showActivePage(p);
  if (focused && e.focus) e.focus();
  if (isForm(n)) modalCheck();
}

function addForm(f) {
  const old = nodes.get(f.id);
  if (old) removeForm(f.id);
  index(f, 0);
  desktop.appendChild(draw(f));
  modalCheck();
  focusActive(f);
}
function removeForm(id) {
  const n = nodes.get(id), e = elements.get(id);
  if (e) e.remove();
  if (n) forget(n);
  modalCheck();
}
function modalCheck() {
  let modal = false;
  for (const n of nodes.values()) if (isForm(n) && n.state.modal && n.visible !== false) modal = true;
  overlay.style.display = modal || document.querySelector(".dialog") ? "block" : "none";
}
function focusActive(f) {
  const id = f.state.activeControl;
  const e = id && elements.get(id);
  if (e && e.focus && f.state.active && !e.contains(document.activeElement)) e.focus();
}

const common = { Bounds: "bounds", Text: "text", Visible: "visible", Enabled: "enabled",
  Hint: "hint", ShowHint: "showHint", Color: "color", Font: "font", Align: "align",
  TabOrder: "tabOrder", TabStop: "tabStop" };
function change(c) {
  if (c.p === "Showing") { if (c.v) addForm(c.form); else removeForm(c.id); return; }
  if (c.p === "Destroyed") {
    const n = nodes.get(c.id);
    if (n) { const e = elements.get(c.id); if (e) e.remove(); detach(n); forget(n); }
    modalCheck();
    return;
  }
  if (c.p === "Parent") {
    const n = nodes.get(c.id);
    if (n) { const e = elements.get(c.id); if (e) e.remove(); detach(n); forget(n); }
    const p = nodes.get(c.parent);
    if (!c.parent || !p) return;
    index(c.control, c.parent);
    p.children = p.children || [];
    p.children.splice(c.index, 0, c.control);
    const pe = elements.get(c.parent);
    if (pe && pe._kids) pe._kids.appendChild(draw(c.control));
    return;
  }
  const n = nodes.get(c.id);
  if (!n) return;
  if (c.p === "Menu") { n.menu = c.menu; redraw(c.id); return; }
  if (c.p === "ZOrder") { const e = elements.get(c.id); if (e) e.style.zIndex = String(c.v + 1); return; }
  if (common[c.p]) {
    n[common[c.p]] = c.v;
    const e = elements.get(c.id);
    if (c.p === "Text" && e && (e.tagName === "INPUT" || e.tagName === "TEXTAREA")) {
      if (e.value !== c.v) e.value = c.v;
      return;
    }
    if (c.p === "Bounds" && isForm(n) && e) {
      placeForm(e, e._kids, c.v);
      return;
    }
    if (c.p === "Text" && isForm(n) && e) {
      const cap = e.querySelector(".titlebar .caption");
      if (cap) cap.textContent = c.v;
      return;
    }
  } else if (c.state) {
    const e = elements.get(c.id);
    if (kindIs(n, "Memo") && !kindIs(n, "RichEdit") && e && document.activeElement === e) {
      n.state = c.state; return;  // the person is typing: the text comes as "Text"
    }
    n.state = c.state;
    // A form that gains or loses its border (docked into another, say) is drawn again.
    if (isForm(n) && !(e && e.classList.contains("borderless") !== (n.state.borderStyle === 0))) {
      // The window keeps its element (and the focus inside it): only its state is new.
      if (e) e.classList.toggle("modal", !!n.state.modal);
      modalCheck();
      focusActive(n);
      return;
    }
  }
  redraw(c.id);
  // A kit's LED frame: its LED is drawn from the frame's state.
  if (n.state && n.state.led)
    for (const k of n.children || []) if (k.name === "imgLED") redraw(k.id);
}
function detach(n) {
  const p = nodes.get(n.parent);
  if (p && p.children) p.children = p.children.filter(c => c.id !== n.id);
}

function showDialog(d) {
  const box = el("div", "dialog");
  box.setAttribute("role", "alertdialog");
  box.setAttribute("aria-modal", "true");
  box.dataset.dialog = d.id;
  const bar = el("div", "titlebar");
  bar.appendChild(el("span", "caption", d.caption));
  box.appendChild(bar);
  const body = el("div", "body", d.text);
  box.appendChild(body);
  let field = null;
  const prompt = d.kind === "prompt" || d.kind === "open file" || d.kind === "save file" ||
    d.kind === "select folder";
  if (prompt) {
    field = el("input");
    field.type = "text";
    field.value = d.kind === "prompt" || d.kind === "select folder" ? d.value : d.file.fileName;
    field.setAttribute("aria-label", d.text || d.caption);
    field.style.width = "100%";
    body.appendChild(el("br"));
    body.appendChild(field);
  }
  const buttons = el("div", "buttons");
  const results = d.buttons.length ? d.buttons : (prompt ? [{ result: 1, caption: "OK" },
    { result: 2, caption: "Cancel" }] : [{ result: 1, caption: "OK" }]);
  let first = null;
  for (const b of results) {
    const btn = el("button", "", b.caption);
    btn.type = "button";
    btn.dataset.result = b.result;
    btn.addEventListener("click", () => {
      const a = { t: "dialog", id: d.id, result: b.result };
      if (field) { a.value = field.value; a.files = [field.value]; }
      send(a);
    });
    buttons.appendChild(btn);
    if (b.result === d.default || !first) first = first && b.result !== d.default ? first : btn;
  }
  box.appendChild(buttons);
  document.body.appendChild(box);
  modalCheck();
  (field || first).focus();
}
function closeDialog(id) {
  const box = document.querySelector('.dialog[data-dialog="' + id + '"]');
  if (box) box.remove();
  modalCheck();
}

function picture(data) {
  const v = new DataView(data);
  const id = v.getUint32(0);
  const url = URL.createObjectURL(new Blob([data.slice(4)], { type: "image/jpeg" }));
  const old = pictures.get(id);
  pictures.set(id, url);
  const e = elements.get(id);
  const done = () => { if (old) URL.revokeObjectURL(old); send({ t: "ack", id: id }); };
  if (e && e.tagName === "IMG") { e.onload = done; e.onerror = done; e.src = url; } else done();
}

function connect() {
  ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host +
    "/ws?token=" + encodeURIComponent(token));
  ws.binaryType = "arraybuffer";
  const status = document.getElementById("connection");
  ws.onopen = () => { status.textContent = ""; };
  ws.onclose = () => { status.textContent = "Disconnected"; };
  ws.onmessage = ev => {
    if (typeof ev.data !== "string") { picture(ev.data); return; }
    const m = JSON.parse(ev.data);
    if (m.t === "snapshot") {
      desktop.textContent = ""; nodes.clear(); elements.clear();
      document.querySelectorAll(".dialog").forEach(x => x.remove());
      for (const f of m.forms) addForm(f);
      for (const d of m.dialogs) showDialog(d);
    } else if (m.t === "changes") {
      for (const c of m.changes) change(c);
    } else if (m.t === "dialog") {
      showDialog(m.dialog);
    } else if (m.t === "dialogDone") {
      closeDialog(m.id);
    }
  };
}
connect();
</script>
</body>
</html>
)PAGE";

}  // namespace

// Returns a view of the literal, not a copy. The text has static storage, so the view stays valid
// for the whole run and the caller has nothing to free. It is constant, so concurrent calls need
// no lock. The length is worked out at compile time from the literal up to its terminating zero,
// so a zero character placed inside the page would cut it short.
std::string_view pageHtml() { return kPage; }

}  // namespace webui
