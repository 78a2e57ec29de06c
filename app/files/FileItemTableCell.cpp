#include "app/files/FileItemTableCell.h"

#include "kit/ui/Color.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

namespace {
constexpr double kCheckedX = 20.5;
constexpr double kAnimationSeconds = 0.3;
}  // namespace

FileItemTableCell::FileItemTableCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)) {}

void FileItemTableCell::setEditing(bool editing, bool animated) {
    if (editing == isEditing()) return;
    kit::TableViewCell::setEditing(editing, animated);
    if (editing) {
        setSelectionStyle(kit::TableViewCellSelectionStyle::None);
        if (!m_checkImageView) {
            m_checkImageView = std::make_shared<kit::ImageView>(kit::Image::imageNamed("Unselected.png"));
            addSubview(m_checkImageView);
        }
        setChecked(m_checked);
        kit::Size size = m_checkImageView->bounds().size;
        double y = bounds().height() / 2;
        m_checkImageView->setCenter({-size.width / 2, y});
        m_checkImageView->setAlpha(0);
        setCheckImageViewCenterAlphaAnimated({kCheckedX, y}, 1, animated);
    } else {
        m_checked = false;
        setSelectionStyle(kit::TableViewCellSelectionStyle::Blue);
        setBackgroundView(nullptr);
        if (m_checkImageView) {
            kit::Size size = m_checkImageView->bounds().size;
            setCheckImageViewCenterAlphaAnimated({-size.width / 2, bounds().height() / 2}, 0, animated);
            m_checkImageView->setImage(nullptr);
        }
    }
}

void FileItemTableCell::setCheckImageViewCenterAlphaAnimated(kit::Point center, double alpha, bool animated) {
    if (!m_checkImageView) return;
    auto apply = [this, center, alpha] {
        m_checkImageView->setCenter(center);
        m_checkImageView->setAlpha(alpha);
    };
    if (!animated) return apply();
    kit::View::animateWithDurationDelayOptions(
        kAnimationSeconds, 0, kit::ViewAnimationOptionCurveEaseInOut | kit::ViewAnimationOptionBeginFromCurrentState,
        apply);
}

void FileItemTableCell::setChecked(bool checked) {
    if (m_checkImageView) m_checkImageView->setImage(kit::Image::imageNamed(checked ? "Selected.png" : "Unselected.png"));
    auto background = std::make_shared<kit::View>();
    background->setBackgroundColor(checked ? kit::Color(223 / 255.0, 230 / 255.0, 250 / 255.0, 1)
                                           : kit::Color::whiteColor());
    setBackgroundView(background);
    m_checked = checked;
}
