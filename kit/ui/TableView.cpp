#include "kit/ui/TableView.h"

#include <algorithm>
#include <cstdio>

#include "kit/ui/Label.h"
#include "kit/ui/detail/Demangle.h"

namespace kit {

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), tableStyle(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::groupTableViewBackgroundColor() : Color::whiteColor());
    setAlwaysBounceVertical(true);
}

void TableView::setDataSource(TableViewDataSource* ds) {
    source = WeakRef<TableViewDataSource>(ds);
    modelValid = false;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* d) {
    tableDelegate = WeakRef<TableViewDelegate>(d);
    ScrollView::setDelegate(d);
    modelValid = false;
    setNeedsLayout();
}

void TableView::setRowHeight(double h) {
    defaultRowHeight = h;
    modelValid = false;
    setNeedsLayout();
}
void TableView::setSectionHeaderHeight(double h) {
    headerHeight = h;
    modelValid = false;
    setNeedsLayout();
}
void TableView::setSectionFooterHeight(double h) {
    footerHeight = h;
    modelValid = false;
    setNeedsLayout();
}
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    separator = s;
    setNeedsDisplay();
}
void TableView::setSeparatorColor(std::optional<Color> c) {
    separatorCol = std::move(c);
    setNeedsDisplay();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (background && background->superview() == this) background->removeFromSuperview();
    background = std::move(v);
    if (background) {
        background->setFrame(bounds());
        insertSubviewAtIndex(background, 0);
    }
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (headerView && headerView->superview() == this) headerView->removeFromSuperview();
    headerView = std::move(v);
    if (headerView) addSubview(headerView);
    if (modelValid) layoutModel();
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (footerView && footerView->superview() == this) footerView->removeFromSuperview();
    footerView = std::move(v);
    if (footerView) addSubview(footerView);
    if (modelValid) layoutModel();
    setNeedsLayout();
}

// ---- model

double TableView::resolvedHeaderHeight(int s, bool footer) {
    double h = -1;
    if (auto* d = tableDelegate.get())
        h = footer ? d->tableViewHeightForFooterInSection(*this, s) : d->tableViewHeightForHeaderInSection(*this, s);
    if (h >= 0) return h;
    double fixed = footer ? footerHeight : headerHeight;
    if (fixed >= 0) return fixed;
    bool grouped = tableStyle == TableViewStyle::Grouped;
    std::optional<std::string> title;
    if (auto* ds = source.get())
        title = footer ? ds->tableViewTitleForFooterInSection(*this, s) : ds->tableViewTitleForHeaderInSection(*this, s);
    if (title) return grouped ? 38 : 22;
    std::shared_ptr<View> v;
    if (auto* d = tableDelegate.get())
        v = footer ? d->tableViewViewForFooterInSection(*this, s) : d->tableViewViewForHeaderInSection(*this, s);
    if (v) {
        (footer ? footers : headers)[s] = v;
        return v->frame().height() > 0 ? v->frame().height() : (grouped ? 38 : 22);
    }
    if (!grouped) return 0;
    return !footer && s == 0 ? 35 : 18;
}

void TableView::rebuildModel() {
    sections.clear();
    headers.clear();
    footers.clear();
    modelValid = true;
    TableViewDataSource* ds = source.get();
    if (!ds) {
        layoutModel();
        return;
    }
    int n = std::max(0, ds->numberOfSectionsInTableView(*this));
    sections.resize(std::size_t(n));
    for (int s = 0; s < n; ++s) sections[s].rows = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
    for (int s = 0; s < n; ++s) {
        auto& sec = sections[s];
        sec.header = resolvedHeaderHeight(s, false);
        sec.rowTops.assign(std::size_t(sec.rows) + 1, 0);
        for (int r = 0; r < sec.rows; ++r) {
            double h = -1;
            if (auto* d = tableDelegate.get()) h = d->tableViewHeightForRowAtIndexPath(*this, IndexPath{s, r});
            if (h < 0) h = defaultRowHeight;
            sec.rowTops[r + 1] = sec.rowTops[r] + h;
        }
        sec.footer = resolvedHeaderHeight(s, true);
    }
    layoutModel();
}

void TableView::layoutModel() {
    double y = headerView ? headerView->frame().height() : 0;
    for (auto& sec : sections) {
        if (sec.rowTops.empty()) sec.rowTops.assign(std::size_t(sec.rows) + 1, 0);
        sec.top = y;
        y += sec.height();
    }
    if (footerView) y += footerView->frame().height();
    setContentSize({bounds().width(), y});
}

void TableView::ensureModel() {
    if (!modelValid) rebuildModel();
}

int TableView::numberOfSections() {
    ensureModel();
    return int(sections.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureModel();
    return section >= 0 && section < int(sections.size()) ? sections[section].rows : 0;
}

bool TableView::valid(IndexPath ip) {
    ensureModel();
    return ip.section >= 0 && ip.section < int(sections.size()) && ip.row >= 0 && ip.row < sections[ip.section].rows;
}

// ---- geometry

Rect TableView::rectForSection(int s) {
    ensureModel();
    if (s < 0 || s >= int(sections.size())) return {};
    return Rect(0, sections[s].top, bounds().width(), sections[s].height());
}

Rect TableView::rectForHeaderInSection(int s) {
    ensureModel();
    if (s < 0 || s >= int(sections.size())) return {};
    return Rect(0, sections[s].top, bounds().width(), sections[s].header);
}

Rect TableView::rectForFooterInSection(int s) {
    ensureModel();
    if (s < 0 || s >= int(sections.size())) return {};
    auto& sec = sections[s];
    return Rect(0, sec.top + sec.header + sec.rowTops.back(), bounds().width(), sec.footer);
}

Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
    if (!valid(ip)) return {};
    auto& sec = sections[ip.section];
    double top = sec.top + sec.header + sec.rowTops[ip.row];
    return Rect(0, top, bounds().width(), sec.rowTops[ip.row + 1] - sec.rowTops[ip.row]);
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& r) {
    ensureModel();
    std::vector<IndexPath> out;
    for (int s = 0; s < int(sections.size()); ++s) {
        auto& sec = sections[s];
        double base = sec.top + sec.header;
        if (base + sec.rowTops.back() <= r.minY() || base >= r.maxY()) continue;
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), r.minY() - base);
        int row = std::max(0, int(first - sec.rowTops.begin()) - 1);
        for (; row < sec.rows && base + sec.rowTops[row] < r.maxY(); ++row)
            if (base + sec.rowTops[row + 1] > r.minY() && sec.rowTops[row + 1] > sec.rowTops[row])
                out.push_back(IndexPath{s, row});
    }
    return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    for (auto& ip : indexPathsForRowsInRect(Rect(p.x, p.y, 1, 1)))
        if (rectForRowAtIndexPath(ip).contains(p)) return ip;
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position, bool animated) {
    if (!valid(ip)) return;
    Rect r = rectForRowAtIndexPath(ip);
    Rect b = bounds();
    Point o = b.origin;
    switch (position) {
        case TableViewScrollPosition::Top: o.y = r.minY(); break;
        case TableViewScrollPosition::Middle: o.y = r.midY() - b.height() / 2; break;
        case TableViewScrollPosition::Bottom: o.y = r.maxY() - b.height(); break;
        case TableViewScrollPosition::None:
            if (r.minY() < b.minY())
                o.y = r.minY();
            else if (r.maxY() > b.maxY())
                o.y = r.maxY() - b.height();
            break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    o.y = std::clamp(o.y, lo.y, hi.y);
    if (o != b.origin) setContentOffset(o, animated);
}

// ---- cells

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reusePool.find(identifier);
    if (it == reusePool.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::size_t TableView::reusableCellCount() const {
    std::size_t n = 0;
    for (auto& [id, cells] : reusePool) n += cells.size();
    return n;
}

void TableView::discardCell(IndexPath ip, const std::shared_ptr<TableViewCell>& cell, bool reuse) {
    if (auto* d = tableDelegate.get()) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, ip);
    cell->removeFromSuperview();
    cell->setTableView(nullptr);
    if (reuse && !cell->reuseIdentifier().empty()) reusePool[cell->reuseIdentifier()].push_back(cell);
}

void TableView::discardAllCells() {
    auto old = std::move(visible);
    visible.clear();
    for (auto& [ip, cell] : old) discardCell(ip, cell, true);
    for (auto& [s, v] : headers)
        if (v->superview() == this) v->removeFromSuperview();
    for (auto& [s, v] : footers)
        if (v->superview() == this) v->removeFromSuperview();
}

void TableView::configureCell(TableViewCell& cell, IndexPath ip) {
    cell.setTableView(this);
    cell.setFrame(rectForRowAtIndexPath(ip));
    TableViewCellEditingStyle style = TableViewCellEditingStyle::None;
    auto* ds = source.get();
    if (ds && ds->tableViewCanEditRowAtIndexPath(*this, ip)) {
        style = TableViewCellEditingStyle::Delete;
        if (auto* d = tableDelegate.get()) style = d->tableViewEditingStyleForRowAtIndexPath(*this, ip);
    }
    cell.setEditingStyle(style);
    if (auto* d = tableDelegate.get()) {
        cell.setShouldIndentWhileEditing(d->tableViewShouldIndentWhileEditingRowAtIndexPath(*this, ip));
        if (int level = d->tableViewIndentationLevelForRowAtIndexPath(*this, ip)) cell.setIndentationLevel(level);
    }
    if (cell.isEditing() != editing) cell.setEditing(editing, false);
    if (cell.isSelected() != bool(selected.count(ip))) cell.setSelected(selected.count(ip) > 0, false);
    cell.setShowingDeleteConfirmation(swiped == ip);
}

void TableView::updateVisibleCells() {
    if (updatingCells) return;
    updatingCells = true;
    auto keep = sharedView();
    ensureModel();
    Rect vis = bounds();
    auto want = indexPathsForRowsInRect(vis);
    std::set<IndexPath> wanted(want.begin(), want.end());
    for (auto it = visible.begin(); it != visible.end();) {
        if (!wanted.count(it->first)) {
            auto ip = it->first;
            auto cell = it->second;
            it = visible.erase(it);
            discardCell(ip, cell, true);
        } else {
            ++it;
        }
    }
    auto* ds = source.get();
    for (auto& ip : want) {
        if (auto it = visible.find(ip); it != visible.end()) {
            it->second->setFrame(rectForRowAtIndexPath(ip));
            continue;
        }
        if (!ds) break;
        std::shared_ptr<TableViewCell> cell = ds->tableViewCellForRowAtIndexPath(*this, ip);
        if (!cell) {
            std::fprintf(stderr, "kit: %s gave no cell for row %s\n", detail::demangle(typeid(*ds)).c_str(),
                         toString(ip).c_str());
            cell = std::make_shared<TableViewCell>();
        }
        if (!valid(ip)) break;  // the data source changed the table while giving the cell
        configureCell(*cell, ip);
        visible[ip] = cell;
        if (auto* d = tableDelegate.get()) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, ip);
        addSubview(cell);
        cell->layoutSubviews();
    }
    // Section headers and footers in view.
    for (int s = 0; s < int(sections.size()); ++s) {
        for (bool footer : {false, true}) {
            auto& shown = footer ? footers : headers;
            Rect r = footer ? rectForFooterInSection(s) : rectForHeaderInSection(s);
            bool inView = r.height() > 0 && r.intersects(vis);
            auto it = shown.find(s);
            if (!inView) {
                if (it != shown.end() && it->second->superview() == this) it->second->removeFromSuperview();
                continue;
            }
            std::shared_ptr<View> v = it != shown.end() ? it->second : nullptr;
            if (!v) {
                if (auto* d = tableDelegate.get())
                    v = footer ? d->tableViewViewForFooterInSection(*this, s) : d->tableViewViewForHeaderInSection(*this, s);
                if (!v && ds) {
                    auto title = footer ? ds->tableViewTitleForFooterInSection(*this, s)
                                        : ds->tableViewTitleForHeaderInSection(*this, s);
                    if (title) {
                        auto hv = std::make_shared<TableViewHeaderFooterView>();
                        hv->textLabel()->setText(*title);
                        v = hv;
                    }
                }
                if (!v) continue;
                shown[s] = v;
            }
            v->setFrame(r);
            if (v->superview() != this) addSubview(v);
            else bringSubviewToFront(v.get());
            v->layoutSubviews();
        }
    }
    if (background) background->setFrame(bounds());
    if (headerView) headerView->setFrame(Rect(0, 0, bounds().width(), headerView->frame().height()));
    if (footerView) {
        double y = sections.empty() ? (headerView ? headerView->frame().height() : 0)
                                    : sections.back().top + sections.back().height();
        footerView->setFrame(Rect(0, y, bounds().width(), footerView->frame().height()));
    }
    updatingCells = false;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath ip) {
    updateVisibleCells();
    auto it = visible.find(ip);
    return it == visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    updateVisibleCells();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, c] : visible) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    updateVisibleCells();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible) out.push_back(ip);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) {
    for (auto& [ip, c] : visible)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int s) {
    updateVisibleCells();
    if (auto it = headers.find(s); it != headers.end()) return it->second;
    return nullptr;
}

std::optional<std::string> TableView::titleForHeaderInSection(int s) {
    auto* ds = source.get();
    if (!ds || s < 0 || s >= numberOfSections()) return std::nullopt;
    return ds->tableViewTitleForHeaderInSection(*this, s);
}

void TableView::layoutSubviews() {
    if (modelValid && contentSize().width != bounds().width()) layoutModel();
    updateVisibleCells();
}

void TableView::setBounds(const Rect& b) {
    bool resized = b.size != bounds().size;
    ScrollView::setBounds(b);
    if (resized && modelValid) layoutModel();
}

void TableView::contentOffsetChanged() {
    if (modelValid && !updatingCells) updateVisibleCells();
}

// ---- data changes

void TableView::reloadData() {
    discardAllCells();
    selected.clear();
    swiped.reset();
    pending = Updates{};
    rebuildModel();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point o = contentOffset();
    if (o.y > hi.y) setContentOffset({o.x, std::max(lo.y, hi.y)});
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::beginUpdates() { ++updateDepth; }

void TableView::endUpdates() {
    if (updateDepth == 0) return;
    if (--updateDepth > 0) return;
    Updates u = std::move(pending);
    pending = Updates{};
    applyUpdates(std::move(u));
}

void TableView::reloadSections(const std::vector<int>& s, TableViewRowAnimation) {
    Updates u;
    u.reloadedSections.insert(s.begin(), s.end());
    if (updateDepth) pending.reloadedSections.insert(s.begin(), s.end());
    else applyUpdates(std::move(u));
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    Updates u;
    u.reloadedRows.insert(rows.begin(), rows.end());
    if (updateDepth) pending.reloadedRows.insert(rows.begin(), rows.end());
    else applyUpdates(std::move(u));
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    Updates u;
    u.deletedRows.insert(rows.begin(), rows.end());
    if (updateDepth) pending.deletedRows.insert(rows.begin(), rows.end());
    else applyUpdates(std::move(u));
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    Updates u;
    u.insertedRows.insert(rows.begin(), rows.end());
    if (updateDepth) pending.insertedRows.insert(rows.begin(), rows.end());
    else applyUpdates(std::move(u));
}

void TableView::deleteSections(const std::vector<int>& s, TableViewRowAnimation) {
    Updates u;
    u.deletedSections.insert(s.begin(), s.end());
    if (updateDepth) pending.deletedSections.insert(s.begin(), s.end());
    else applyUpdates(std::move(u));
}

void TableView::insertSections(const std::vector<int>& s, TableViewRowAnimation) {
    Updates u;
    u.insertedSections.insert(s.begin(), s.end());
    if (updateDepth) pending.insertedSections.insert(s.begin(), s.end());
    else applyUpdates(std::move(u));
}

void TableView::applyUpdates(Updates u) {
    TableViewDataSource* ds = source.get();
    if (!modelValid || !ds) {
        reloadData();
        return;
    }
    auto keep = sharedView();
    std::vector<int> oldRows;
    for (auto& sec : sections) oldRows.push_back(sec.rows);
    int oldCount = int(oldRows.size());
    // A reloaded section or row is one deleted and inserted again.
    for (int s : u.reloadedSections) {
        if (s < 0 || s >= oldCount) continue;
        for (int r = 0; r < oldRows[s]; ++r) u.deletedRows.insert({s, r});
    }
    std::string problem;
    int newCount = std::max(0, ds->numberOfSectionsInTableView(*this));
    int expectedSections = oldCount - int(u.deletedSections.size()) + int(u.insertedSections.size());
    if (newCount != expectedSections)
        problem = "sections: " + std::to_string(newCount) + " after the update, " + std::to_string(expectedSections) +
                  " expected";
    // Surviving old sections map onto the new sections that are not inserted, in order.
    std::map<int, int> sectionMap;
    if (problem.empty()) {
        int n = 0;
        for (int o = 0; o < oldCount; ++o) {
            if (u.deletedSections.count(o)) continue;
            while (u.insertedSections.count(n)) ++n;
            sectionMap[o] = n++;
        }
    }
    std::map<IndexPath, IndexPath> rowMap;
    for (auto& [o, n] : sectionMap) {
        if (!problem.empty()) break;
        int deleted = 0, inserted = 0;
        for (auto& ip : u.deletedRows) deleted += ip.section == o && ip.row < oldRows[o];
        for (auto& ip : u.reloadedRows) deleted += ip.section == o && ip.row < oldRows[o];
        for (auto& ip : u.insertedRows) inserted += ip.section == n;
        bool whole = u.reloadedSections.count(o) > 0;
        int actual = std::max(0, ds->tableViewNumberOfRowsInSection(*this, n));
        int expected = oldRows[o] - deleted + inserted;
        if (!whole && u.reloadedRows.empty() && actual != expected) {
            problem = "section " + std::to_string(n) + " has " + std::to_string(actual) + " rows after the update, " +
                      std::to_string(expected) + " expected";
            break;
        }
        if (whole) continue;
        int row = 0;
        for (int r = 0; r < oldRows[o]; ++r) {
            if (u.deletedRows.count({o, r}) || u.reloadedRows.count({o, r})) continue;
            while (u.insertedRows.count({n, row})) ++row;
            rowMap[{o, r}] = {n, row++};
        }
    }
    if (!problem.empty()) {
        // The toolkit ends the app here; the model shows the data source's rows as they are now.
        std::fprintf(stderr, "kit: invalid table update (%s); the table is reloaded\n", problem.c_str());
        reloadData();
        return;
    }
    auto oldVisible = std::move(visible);
    visible.clear();
    for (auto& [ip, cell] : oldVisible) {
        auto it = rowMap.find(ip);
        if (it == rowMap.end())
            discardCell(ip, cell, true);
        else
            visible[it->second] = cell;
    }
    std::set<IndexPath> newSelected;
    for (auto& ip : selected)
        if (auto it = rowMap.find(ip); it != rowMap.end()) newSelected.insert(it->second);
    selected = std::move(newSelected);
    if (swiped) {
        auto it = rowMap.find(*swiped);
        if (it == rowMap.end())
            swiped.reset();
        else
            swiped = it->second;
    }
    for (auto& [s, v] : headers)
        if (v->superview() == this) v->removeFromSuperview();
    for (auto& [s, v] : footers)
        if (v->superview() == this) v->removeFromSuperview();
    auto cells = std::move(visible);
    rebuildModel();
    visible = std::move(cells);
    for (auto& [ip, cell] : visible) configureCell(*cell, ip);
    setNeedsLayout();
    setNeedsDisplay();
}

// ---- selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected.empty()) return std::nullopt;
    return *selected.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected.begin(), selected.end()}; }

void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool, TableViewScrollPosition position) {
    bool many = editing ? multipleWhileEditing : multiple;
    if (!ip || !many) {
        for (auto& old : std::vector<IndexPath>(selected.begin(), selected.end()))
            if (!ip || old != *ip) deselectRowAtIndexPath(old, false);
    }
    if (!ip || !valid(*ip)) return;
    selected.insert(*ip);
    if (auto it = visible.find(*ip); it != visible.end()) it->second->setSelected(true, false);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, false);
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool animated) {
    selected.erase(ip);
    if (auto it = visible.find(ip); it != visible.end()) it->second->setSelected(false, animated);
}

void TableView::selectRowByUser(IndexPath ip) {
    auto keep = sharedView();
    auto* d = tableDelegate.get();
    if (editing ? !selectionWhileEditing : !selectionAllowed) return;
    if (d && !d->tableViewShouldHighlightRowAtIndexPath(*this, ip)) return;
    bool many = editing ? multipleWhileEditing : multiple;
    if (many && selected.count(ip)) {
        std::optional<IndexPath> target = ip;
        if (d) target = d->tableViewWillDeselectRowAtIndexPath(*this, ip);
        if (!target) return;
        deselectRowAtIndexPath(*target, false);
        if (auto* dd = tableDelegate.get()) dd->tableViewDidDeselectRowAtIndexPath(*this, *target);
        return;
    }
    std::optional<IndexPath> target = ip;
    if (d) target = d->tableViewWillSelectRowAtIndexPath(*this, ip);
    if (!target || !valid(*target)) return;
    if (!many) {
        for (auto& old : std::vector<IndexPath>(selected.begin(), selected.end())) {
            if (old == *target) continue;
            std::optional<IndexPath> off = old;
            if (auto* dd = tableDelegate.get()) off = dd->tableViewWillDeselectRowAtIndexPath(*this, old);
            if (!off) continue;
            deselectRowAtIndexPath(*off, false);
            if (auto* dd = tableDelegate.get()) dd->tableViewDidDeselectRowAtIndexPath(*this, *off);
        }
    }
    selected.insert(*target);
    if (auto it = visible.find(*target); it != visible.end()) it->second->setSelected(true, false);
    if (auto* dd = tableDelegate.get()) dd->tableViewDidSelectRowAtIndexPath(*this, *target);
}

// ---- editing and user actions

void TableView::setEditing(bool e, bool animated) {
    if (swiped) userCancelDelete();
    if (e == editing) return;
    editing = e;
    for (auto& [ip, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(visible)) {
        configureCell(*cell, ip);
        cell->setEditing(e, animated);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

std::string TableView::deleteConfirmationTitle() {
    if (!swiped) return "Delete";
    if (auto* d = tableDelegate.get()) return d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, *swiped);
    return "Delete";
}

bool TableView::userTapRow(IndexPath ip) {
    if (!valid(ip)) return false;
    if (swiped) {
        userCancelDelete();
        return true;
    }
    selectRowByUser(ip);
    return true;
}

bool TableView::userTapAccessory(IndexPath ip) {
    if (!valid(ip)) return false;
    auto keep = sharedView();
    if (auto* d = tableDelegate.get()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, ip);
    return true;
}

bool TableView::userTapEditingControl(IndexPath ip) {
    if (!editing || !valid(ip)) return false;
    auto keep = sharedView();
    auto* ds = source.get();
    if (!ds || !ds->tableViewCanEditRowAtIndexPath(*this, ip)) return false;
    auto style = TableViewCellEditingStyle::Delete;
    if (auto* d = tableDelegate.get()) style = d->tableViewEditingStyleForRowAtIndexPath(*this, ip);
    if (style == TableViewCellEditingStyle::Insert) {
        ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Insert, ip);
        return true;
    }
    if (style != TableViewCellEditingStyle::Delete) return false;
    swipeFromGesture = false;
    swiped = ip;
    if (auto c = cellForRowAtIndexPath(ip)) c->setShowingDeleteConfirmation(true);
    return true;
}

bool TableView::userSwipeToDelete(IndexPath ip) {
    if (editing || !valid(ip)) return false;
    auto keep = sharedView();
    auto* ds = source.get();
    if (!ds || !ds->tableViewCanEditRowAtIndexPath(*this, ip)) return false;
    auto style = TableViewCellEditingStyle::Delete;
    if (auto* d = tableDelegate.get()) style = d->tableViewEditingStyleForRowAtIndexPath(*this, ip);
    if (style != TableViewCellEditingStyle::Delete) return false;
    if (swiped) userCancelDelete();
    if (auto* d = tableDelegate.get()) d->tableViewWillBeginEditingRowAtIndexPath(*this, ip);
    swipeFromGesture = true;
    swiped = ip;
    if (auto c = cellForRowAtIndexPath(ip)) c->setShowingDeleteConfirmation(true);
    return true;
}

bool TableView::userConfirmDelete() {
    if (!swiped) return false;
    auto keep = sharedView();
    IndexPath ip = *swiped;
    bool fromSwipe = swipeFromGesture;
    swiped.reset();
    if (auto it = visible.find(ip); it != visible.end()) it->second->setShowingDeleteConfirmation(false);
    if (auto* ds = source.get()) ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, ip);
    if (fromSwipe)
        if (auto* d = tableDelegate.get()) d->tableViewDidEndEditingRowAtIndexPath(*this, ip);
    return true;
}

bool TableView::userCancelDelete() {
    if (!swiped) return false;
    IndexPath ip = *swiped;
    bool fromSwipe = swipeFromGesture;
    swiped.reset();
    if (auto it = visible.find(ip); it != visible.end()) it->second->setShowingDeleteConfirmation(false);
    if (fromSwipe)
        if (auto* d = tableDelegate.get()) d->tableViewDidEndEditingRowAtIndexPath(*this, ip);
    return true;
}

bool TableView::cellTapped(TableViewCell& cell, Point local) {
    auto ip = indexPathForCell(&cell);
    if (!ip) return false;
    Rect b = cell.bounds();
    if (swiped) {
        if (*swiped == *ip && local.x >= b.maxX() - 82) return userConfirmDelete();
        return userCancelDelete();
    }
    // While rows are being chosen, the ring at the left edge chooses the row like the rest of it.
    if (editing && !multipleWhileEditing && cell.editingStyle() != TableViewCellEditingStyle::None && local.x < 38)
        return userTapEditingControl(*ip);
    auto acc = editing ? cell.editingAccessoryType() : cell.accessoryType();
    if ((acc == TableViewCellAccessoryType::DetailDisclosureButton || acc == TableViewCellAccessoryType::DetailButton) &&
        cell.accessoryFrame().contains(local))
        return userTapAccessory(*ip);
    return userTapRow(*ip);
}

}  // namespace kit
