#pragma once
#include <memory>
#include <string>

#include "kit/ui/Geometry.h"
#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
}

// The file manager's row: a subtitle cell that, while the list selects, shows a check image at
// its left edge ("Selected.png" on a light blue background, or "Unselected.png").
class FileItemTableCell : public kit::TableViewCell {
public:
    explicit FileItemTableCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Subtitle,
                               std::string reuseIdentifier = "Cell");

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setEditing(bool editing, bool animated) override;
    void setCheckImageViewCenterAlphaAnimated(kit::Point center, double alpha, bool animated);

    std::shared_ptr<kit::ImageView> checkImageView() const { return m_checkImageView; }

private:
    std::shared_ptr<kit::ImageView> m_checkImageView;
    bool m_checked = false;
};
