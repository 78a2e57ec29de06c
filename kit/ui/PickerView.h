#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class PickerView;

class PickerViewDataSource : public virtual Object {
public:
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate : public virtual Object {
public:
    virtual std::optional<std::string> pickerViewTitleForRowForComponent(PickerView&, int, int) { return std::nullopt; }
    virtual std::shared_ptr<View> pickerViewViewForRowForComponentReusingView(PickerView&, int, int,
                                                                              std::shared_ptr<View>) {
        return nullptr;
    }
    virtual void pickerViewDidSelectRowInComponent(PickerView&, int, int) {}
    virtual double pickerViewWidthForComponent(PickerView&, int) { return -1; }
    virtual double pickerViewRowHeightForComponent(PickerView&, int) { return -1; }
};

// A spinning-wheel chooser: one selected row per component. The model keeps the selection and
// asks its delegate for the texts (or views) of the rows shown.
class PickerView : public View {
public:
    explicit PickerView(const Rect& frame = {});

    PickerViewDataSource* dataSource() const { return source.get(); }
    void setDataSource(PickerViewDataSource* ds);
    PickerViewDelegate* delegate() const { return pickerDelegate.get(); }
    void setDelegate(PickerViewDelegate* d);
    bool showsSelectionIndicator() const { return indicator; }
    void setShowsSelectionIndicator(bool s) { indicator = s; }

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    void reloadAllComponents();
    void reloadComponent(int component);
    void selectRowInComponent(int row, int component, bool animated = false);
    int selectedRowInComponent(int component);
    // The text of a row (its title, or the texts of the labels of its view).
    std::string titleForRow(int row, int component);

    // A person turns a wheel to a row: the delegate hears of it.
    bool userSelectRowInComponent(int row, int component);

    Size sizeThatFits(Size size) const override { return {size.width > 0 ? size.width : 320, 216}; }

private:
    void sync();
    WeakRef<PickerViewDataSource> source;
    WeakRef<PickerViewDelegate> pickerDelegate;
    std::vector<int> selected;
    bool indicator = false;
};

}  // namespace kit
