#include "kit/ui/PickerView.h"

#include <algorithm>

#include "kit/ui/Label.h"

namespace kit {

PickerView::PickerView(const Rect& frame) : View(frame.isEmpty() ? Rect(frame.origin, Size{320, 216}) : frame) {}

void PickerView::setDataSource(PickerViewDataSource* ds) {
    source = WeakRef<PickerViewDataSource>(ds);
    reloadAllComponents();
}

void PickerView::setDelegate(PickerViewDelegate* d) {
    pickerDelegate = WeakRef<PickerViewDelegate>(d);
    setNeedsDisplay();
}

int PickerView::numberOfComponents() {
    auto* ds = source.get();
    return ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
}

int PickerView::numberOfRowsInComponent(int component) {
    auto* ds = source.get();
    if (!ds || component < 0 || component >= numberOfComponents()) return 0;
    return std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, component));
}

void PickerView::sync() {
    int n = numberOfComponents();
    selected.resize(std::size_t(n), 0);
    for (int c = 0; c < n; ++c) selected[c] = std::clamp(selected[c], 0, std::max(0, numberOfRowsInComponent(c) - 1));
}

void PickerView::reloadAllComponents() {
    sync();
    setNeedsDisplay();
}

void PickerView::reloadComponent(int) { reloadAllComponents(); }

void PickerView::selectRowInComponent(int row, int component, bool) {
    sync();
    if (component < 0 || component >= int(selected.size())) return;
    selected[component] = std::clamp(row, 0, std::max(0, numberOfRowsInComponent(component) - 1));
    setNeedsDisplay();
}

int PickerView::selectedRowInComponent(int component) {
    sync();
    if (component < 0 || component >= int(selected.size()) || numberOfRowsInComponent(component) == 0) return -1;
    return selected[component];
}

std::string PickerView::titleForRow(int row, int component) {
    auto* d = pickerDelegate.get();
    if (!d) return {};
    if (auto t = d->pickerViewTitleForRowForComponent(*this, row, component)) return *t;
    if (auto v = d->pickerViewViewForRowForComponentReusingView(*this, row, component, nullptr)) {
        if (auto* l = dynamic_cast<Label*>(v.get())) return l->text();
        for (auto& sub : v->subviews())
            if (auto* l = dynamic_cast<Label*>(sub.get())) return l->text();
    }
    return {};
}

bool PickerView::userSelectRowInComponent(int row, int component) {
    if (component < 0 || component >= numberOfComponents() || row < 0 || row >= numberOfRowsInComponent(component))
        return false;
    selectRowInComponent(row, component);
    auto keep = sharedView();
    if (auto* d = pickerDelegate.get()) d->pickerViewDidSelectRowInComponent(*this, row, component);
    return true;
}

}  // namespace kit
