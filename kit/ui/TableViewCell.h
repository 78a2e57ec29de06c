#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

class Label;
class ImageView;
class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

// A row of a table: a content view with a text label, a detail label (all styles but the
// default one) and an image view (all styles but value 2), an accessory, selection and editing
// state. Subclasses add views to contentView() and may override setEditing and prepareForReuse.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;

    TableViewCellStyle style() const { return cellStyle; }
    const std::string& reuseIdentifier() const { return identifier; }
    std::shared_ptr<View> contentView() const { return content; }
    std::shared_ptr<Label> textLabel() const { return text; }
    std::shared_ptr<Label> detailTextLabel() const { return detail; }
    std::shared_ptr<ImageView> imageView() const { return image; }

    TableViewCellAccessoryType accessoryType() const { return accessory; }
    void setAccessoryType(TableViewCellAccessoryType t);
    std::shared_ptr<View> accessoryView() const { return accessoryViewPtr; }
    void setAccessoryView(std::shared_ptr<View> v);
    TableViewCellAccessoryType editingAccessoryType() const { return editingAccessory; }
    void setEditingAccessoryType(TableViewCellAccessoryType t);
    std::shared_ptr<View> editingAccessoryView() const { return editingAccessoryViewPtr; }
    void setEditingAccessoryView(std::shared_ptr<View> v);
    TableViewCellSelectionStyle selectionStyle() const { return selection; }
    void setSelectionStyle(TableViewCellSelectionStyle s);
    std::shared_ptr<View> backgroundView() const { return background; }
    void setBackgroundView(std::shared_ptr<View> v);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackground; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    int indentationLevel() const { return indentLevel; }
    void setIndentationLevel(int l);
    double indentationWidth() const { return indentWidth; }
    void setIndentationWidth(double w);
    bool shouldIndentWhileEditing() const { return indentWhileEditing; }
    void setShouldIndentWhileEditing(bool s) { indentWhileEditing = s; }

    bool isSelected() const { return selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing; }
    virtual void setEditing(bool editing, bool animated = false);
    bool showingDeleteConfirmation() const { return confirming; }
    TableViewCellEditingStyle editingStyle() const { return editStyle; }

    // Called by the table before the cell is handed out again.
    virtual void prepareForReuse();

    // The table that shows it, set while it is one of the table's cells.
    TableView* tableView() const { return table.get(); }
    void setTableView(TableView* t);
    void setShowingDeleteConfirmation(bool c);
    void setEditingStyle(TableViewCellEditingStyle s) { editStyle = s; }
    // Where a tap means the accessory's detail button.
    Rect accessoryFrame() const;

    void layoutSubviews() override;
    bool tapReceived(Point local) override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    TableViewCellStyle cellStyle;
    std::string identifier;
    std::shared_ptr<View> content;
    std::shared_ptr<Label> text, detail;
    std::shared_ptr<ImageView> image;
    TableViewCellAccessoryType accessory = TableViewCellAccessoryType::None;
    TableViewCellAccessoryType editingAccessory = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryViewPtr, editingAccessoryViewPtr, background, selectedBackground;
    TableViewCellSelectionStyle selection = TableViewCellSelectionStyle::Blue;
    int indentLevel = 0;
    double indentWidth = 10;
    bool indentWhileEditing = true;
    bool selected = false, highlighted = false, editing = false, confirming = false;
    TableViewCellEditingStyle editStyle = TableViewCellEditingStyle::None;
    WeakRef<TableView> table;
};

// The default view of a section header or footer shown by title.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});
    std::shared_ptr<Label> textLabel() const { return label; }
    std::shared_ptr<View> contentView() const { return content; }
    const std::string& reuseIdentifier() const { return identifier; }
    void layoutSubviews() override;

private:
    std::string identifier;
    std::shared_ptr<View> content;
    std::shared_ptr<Label> label;
};

}  // namespace kit
