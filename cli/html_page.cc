/*
 * Holds the style sheet and the script that html_report_text copies unchanged into the page. The
 * script parses report-data, which stands before it, at once and draws the folded mod list from
 * names and counts alone. The mod-data and conflict-data blocks stand after it, so work that needs
 * them waits in whenParsed. Search input sets the shared query, from which render rebuilds the mod
 * list and the three sections; parsed blocks and rebuilt routes are kept for later searches.
 * Element ids, class names and array positions are shared with html_report.cc and
 * html_conflicts.cc, so both sides must change together.
 */
#include "cli/html_page.h"

namespace zavrin::cli {

// The tag colours are the window's tree tags; the change kinds those of the
// change detail window.
const std::string_view kReportStyle = R"CSS(
body { font-family: "Malgun Gothic", "NanumGothic", "Noto Sans CJK KR", sans-serif; margin: 16px 24px; color: #212121; background: #fafafa; }
h1 { font-size: 20px; margin: 0 0 12px; }
h2 { font-size: 16px; margin: 0; display: inline; }
table { border-collapse: collapse; margin: 8px 0; }
th, td { border: 1px solid #ddd; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #eeeeee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
.folder-set { color: #388e3c; }
.folder-unset { color: #d32f2f; }
details { margin: 4px 0; }
details.section { background: #fff; border: 1px solid #ddd; padding: 6px 10px; margin: 10px 0; }
details.mod { margin-left: 8px; }
details.file { margin-left: 24px; }
summary { cursor: pointer; }
.count { color: #1565c0; margin-left: 10px; font-size: 90%; }
.search { margin: 10px 0; }
.search input { width: 420px; font-size: 14px; padding: 3px 6px; }
.tag-changed { color: #1976d2; }
.tag-deleted, .tag-unreadable { color: #f44336; }
.tag-added { color: #2e7d32; }
.tag-baseline { color: #8e24aa; }
.status { margin-left: 12px; }
.rows { margin: 4px 0 4px 40px; }
.row { display: grid; gap: 0 12px; padding: 1px 0; border-bottom: 1px solid #f0f0f0; }
.change { grid-template-columns: 2em 6em minmax(12em, 2fr) minmax(8em, 1fr) minmax(8em, 1fr); }
.conflict { grid-template-columns: minmax(10em, 1fr) minmax(12em, 2fr) minmax(14em, 3fr) minmax(10em, 1fr); }
.written { grid-template-columns: minmax(14em, 1fr) 66ch; }
.unwritten { grid-template-columns: minmax(14em, 2fr) minmax(14em, 2fr); }
.head { font-weight: bold; background: #eeeeee; }
.route, .value, .digest { font-family: Consolas, "DejaVu Sans Mono", monospace; white-space: pre-wrap; word-break: break-all; }
.kind-add { color: #2e7d32; }
.kind-change { color: #1565c0; font-weight: bold; }
.kind-delete { color: #c62828; }
.winner { font-weight: bold; }
.winner-mark { color: #e65100; }
.read-error { color: #f44336; margin-left: 40px; }
.empty { color: #757575; margin-left: 40px; }
button.more { margin: 4px 0 4px 40px; }
)CSS";

// The page's policy digest is computed from these bytes at run time, so an edit needs no new hash,
// but the text must not contain a closing script tag. paged adds 200 rows at a time: 450 rows show
// 200 and a button for 250. A search counts a mod as at most 200 rows: two mods of 300 files
// unfold (400), a third stays folded, a later one of 100 still fits into 500. routesOf must go in
// order: after "a/b", shared length 2 and end "c" give "a/c".
const std::string_view kReportScript = R"JS(
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('report-data').textContent);
  var KINDS = ['ADD', 'CHANGE', 'DELETE'];
  var KIND_CLASS = ['kind-add', 'kind-change', 'kind-delete'];
  var TAG_CLASS = { ADDED_FILE: 'tag-added', BASELINE: 'tag-baseline', DELETED: 'tag-deleted',
                    CHANGED: 'tag-changed', UNREADABLE: 'tag-unreadable' };
  var PAGE = 200;
  // A search unfolds the mods it shows, as the window's does, but only as
  // many as make this many file rows: the rest stay folded until clicked.
  var UNFOLDED_BY_SEARCH = 500;
  var query = '';

  function make(tag, className, text) {
    var element = document.createElement(tag);
    if (className) element.className = className;
    if (text !== undefined) element.textContent = text;
    return element;
  }
  function contains(text, lowered) { return text.toLowerCase().indexOf(lowered) >= 0; }
  function stateIcon(state) { return state === 'ALL' ? '\u2611' : state === 'PARTIAL' ? '\u25a3' : '\u2610'; }

  // Rows go in by pages: a list of 100,000 rows costs nothing until asked.
  function paged(container, count, renderOne) {
    var shown = 0;
    var more = null;
    function next() {
      var end = Math.min(count, shown + PAGE);
      var rows = document.createDocumentFragment();
      for (; shown < end; ++shown) rows.appendChild(renderOne(shown));
      if (more) { more.remove(); more = null; }
      container.appendChild(rows);
      if (shown < count) {
        more = make('button', 'more', '\ub354 \ubcf4\uae30 (\ub0a8\uc740 ' + (count - shown) + '\uac1c)');
        more.type = 'button';
        more.addEventListener('click', next);
        container.appendChild(more);
      }
    }
    next();
  }

  // The mods' and the conflicts' blocks come after this script in the page,
  // so that the mod list shows before they are read; what needs them waits
  // for the end of the page.
  function whenParsed(work) {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', work);
    } else {
      work();
    }
  }

  // Builds a folded element's content the first time it is unfolded.
  function buildWhenOpened(details, build) {
    var built = false;
    function once() { if (details.open && !built) { built = true; whenParsed(build); } }
    details.addEventListener('toggle', once);
    return function openNow() { details.open = true; once(); };
  }

  function row(className, cells) {
    var line = make('div', 'row ' + className);
    cells.forEach(function (cell) { line.appendChild(cell); });
    return line;
  }
  function headRow(className, texts) {
    return row(className + ' head', texts.map(function (text) { return make('span', '', text); }));
  }

  // A mod's files are parsed from its own data block when first needed, a
  // file's routes rebuilt from their shared beginnings when first needed.
  var modFiles = [];
  function filesOf(m) {
    if (!modFiles[m]) modFiles[m] = JSON.parse(document.getElementById('mod-data-' + m).textContent);
    return modFiles[m];
  }
  // A file: rel, status, tag, state, read error, kinds, selections, shared
  // lengths, route ends, old values, new values.
  function routesOf(file) {
    if (!file.routes) {
      var routes = [];
      var previous = '';
      for (var k = 0; k < file[8].length; ++k) {
        previous = previous.slice(0, file[7][k]) + file[8][k];
        routes.push(previous);
      }
      file.routes = routes;
    }
    return file.routes;
  }
  function loweredRoutesOf(file) {
    if (!file.loweredRoutes) file.loweredRoutes = routesOf(file).map(function (r) { return r.toLowerCase(); });
    return file.loweredRoutes;
  }
  var firstIndex = [];
  var fileCount = 0;
  data.mods.forEach(function (mod, m) { firstIndex[m] = fileCount; fileCount += mod[1]; });

  function changeRow(file, k) {
    var kind = file[5].charCodeAt(k) - 48;
    return row('change', [
      make('span', 'selected', file[6].charAt(k) === '1' ? '\u2611' : '\u2610'),
      make('span', 'kind ' + KIND_CLASS[kind], KINDS[kind]),
      make('span', 'route', routesOf(file)[k]),
      make('span', 'value old', file[9][k]),
      make('span', 'value new', file[10][k])
    ]);
  }

  function fileRow(m, k, changeIndexes) {
    var file = filesOf(m)[k];
    var count = changeIndexes ? changeIndexes.length : file[5].length;
    var details = make('details', 'file');
    details.dataset.file = String(firstIndex[m] + k);
    var summary = make('summary');
    summary.appendChild(make('span', 'icon', stateIcon(file[3]) + ' '));
    summary.appendChild(make('span', 'rel', file[0]));
    summary.appendChild(make('span', 'status ' + (TAG_CLASS[file[2]] || ''), file[1]));
    summary.appendChild(make('span', 'count', '\ubcc0\uacbd ' + count + '\uac1c'));
    details.appendChild(summary);
    var body = make('div', 'rows');
    details.appendChild(body);
    buildWhenOpened(details, function () {
      if (file[4]) body.appendChild(make('div', 'read-error', '\uc77d\uae30 \uc2e4\ud328: ' + file[4]));
      if (count === 0) { body.appendChild(make('div', 'empty', '\ubcc0\uacbd \uc5c6\uc74c')); return; }
      body.appendChild(headRow('change', ['\uc120\ud0dd', '\uc885\ub958', '\uacbd\ub85c', '\uc774\uc804 \uac12', '\uc0c8 \uac12']));
      paged(body, count, function (j) { return changeRow(file, changeIndexes ? changeIndexes[j] : j); });
    });
    return details;
  }

  // As the window's search: a mod whose name holds the query shows all its
  // files, else the files whose path holds it; beyond the window, a file
  // also shows when routes of its changes hold it, with just those changes.
  function matchedFiles(m) {
    var mod = data.mods[m];
    var matched = [];
    var k;
    if (query === '' || contains(mod[0], query)) {
      for (k = 0; k < mod[1]; ++k) matched.push([k, null]);
      return matched;
    }
    var files = filesOf(m);
    for (k = 0; k < files.length; ++k) {
      var file = files[k];
      if (contains(file[0], query)) { matched.push([k, null]); continue; }
      var lowered = loweredRoutesOf(file);
      var routes = [];
      for (var c = 0; c < lowered.length; ++c) if (lowered[c].indexOf(query) >= 0) routes.push(c);
      if (routes.length) matched.push([k, routes]);
    }
    return matched;
  }

  function renderFiles() {
    var list = document.getElementById('mod-list');
    list.textContent = '';
    var shown = 0;
    var mods = document.createDocumentFragment();
    var toOpen = [];
    var unfolded = 0;
    data.mods.forEach(function (mod, m) {
      var matched = matchedFiles(m);
      if (matched.length === 0) return;
      shown += matched.length;
      var details = make('details', 'mod');
      details.dataset.mod = String(m);
      var summary = make('summary');
      summary.appendChild(make('span', 'mod-name', '\ud83d\udce6 ' + mod[0]));
      summary.appendChild(make('span', 'count', '\ud30c\uc77c ' + matched.length + '\uac1c'));
      details.appendChild(summary);
      var body = make('div', 'mod-files');
      details.appendChild(body);
      var openNow = buildWhenOpened(details, function () {
        paged(body, matched.length, function (j) { return fileRow(m, matched[j][0], matched[j][1]); });
      });
      var rows = Math.min(matched.length, PAGE);
      if (query !== '' && unfolded + rows <= UNFOLDED_BY_SEARCH) {
        unfolded += rows;
        toOpen.push(openNow);
      }
      mods.appendChild(details);
    });
    list.appendChild(mods);
    toOpen.forEach(function (openNow) { openNow(); });
    document.getElementById('shown-count').textContent =
        '\ud45c\uc2dc \uc911\uc778 \ud30c\uc77c: ' + shown + ' / ' + fileCount;
  }

  // A folded list of its own (conflicts, written and unwritten files).
  // `load` gives its items; until the list is first unfolded they are not
  // even read, and the count stays the one the page was written with.
  function section(name, load, matches, head, renderOne) {
    var details = document.getElementById(name + '-section');
    if (!details) return function () {};
    var list = document.getElementById(name + '-list');
    var count = document.getElementById(name + '-count');
    var items = null;
    var built = false;
    function build() {
      if (!details.open && !items) return;
      items = items || load();
      list.textContent = '';
      var shown = [];
      for (var i = 0; i < items.length; ++i) if (query === '' || matches(items[i])) shown.push(i);
      count.textContent = (shown.length === items.length ? '' : shown.length + ' / ') + items.length + '\uac1c';
      built = details.open;
      if (!built || shown.length === 0) return;
      list.appendChild(head);
      paged(list, shown.length, function (k) { return renderOne(items[shown[k]]); });
    }
    details.addEventListener('toggle', function () { if (details.open && !built) whenParsed(build); });
    return build;
  }

  // The conflicts' block: per path [path, groups], a group [route,
  // changes, winner, winner's value], a change [mod (its place in load
  // order, or its name), kind, value, its own route when not the group's,
  // selected]. Listed as [path, group].
  function conflictItems() {
    var items = [];
    JSON.parse(document.getElementById('conflict-data').textContent).forEach(function (path) {
      path[1].forEach(function (group) { items.push([path[0], group]); });
    });
    return items;
  }
  function modName(mod) { return typeof mod === 'number' ? data.mods[mod][0] : mod; }

  function conflictRow(item) {
    var group = item[1];
    var mods = make('span', 'mods');
    group[1].forEach(function (change) {
      var name = modName(change[0]);
      var line = make('div', name === group[2] ? 'conflict-mod winner' : 'conflict-mod');
      line.appendChild(make('span', 'selected', change[4] ? '\u2611 ' : '\u2610 '));
      line.appendChild(make('span', 'mod-name', name));
      line.appendChild(make('span', 'kind ' + KIND_CLASS[change[1]], ' ' + KINDS[change[1]] + ' '));
      if (change[3]) line.appendChild(make('span', 'route', change[3] + ' '));
      line.appendChild(make('span', 'value', change[2]));
      mods.appendChild(line);
    });
    var winner = make('span', 'winner-cell');
    winner.appendChild(make('span', 'winner-mark', '\u2605 '));
    winner.appendChild(make('span', 'winner-name', group[2]));
    winner.appendChild(make('span', 'value', ' ' + group[3]));
    return row('conflict', [make('span', 'path', item[0]), make('span', 'route', group[0]), mods, winner]);
  }

  var sections = [
    section('conflicts', conflictItems,
            function (c) { return contains(c[0], query) || contains(c[1][0], query); },
            headRow('conflict', ['\ud30c\uc77c', '\uacbd\ub85c', '\ubaa8\ub4dc (\ub85c\ub4dc \uc21c\uc11c)', '\uc2b9\uc790']),
            conflictRow),
    section('written', function () { return data.written; }, function (w) { return contains(w[0], query); },
            headRow('written', ['\ud30c\uc77c', 'SHA-256']),
            function (w) { return row('written', [make('span', 'path', w[0]), make('span', 'digest', w[1])]); }),
    section('unwritten', function () { return data.unwritten; }, function (u) { return contains(u[0], query); },
            headRow('unwritten', ['\ud30c\uc77c', '\uc774\uc720']),
            function (u) { return row('unwritten', [make('span', 'path', u[0]), make('span', 'reason', u[1])]); })
  ];

  function render() {
    renderFiles();
    sections.forEach(function (build) { build(); });
  }

  var search = document.getElementById('search');
  var renderWaiting = false;
  search.addEventListener('input', function () {
    var typed = search.value.toLowerCase();
    if (typed === query) return;
    query = typed;
    if (renderWaiting) return;
    renderWaiting = true;
    whenParsed(function () { renderWaiting = false; render(); });
  });
  // Without a query no block is needed yet.
  render();

  // The mods' blocks are read while the page is idle, one at a time, so
  // that the first search does not wait for all of them.
  var later = window.requestIdleCallback || function (work) { return setTimeout(work, 1); };
  whenParsed(function () {
    (function readAhead(m) {
      if (m < data.mods.length) later(function () { filesOf(m); readAhead(m + 1); });
    })(0);
  });
})();
)JS";

}  // namespace zavrin::cli
