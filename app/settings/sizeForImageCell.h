#pragma once
#include "kit/ui/TableViewCell.h"

// A cell with a fixed layout of its picture, text and detail text (phone or tablet frames),
// whatever its width.
class sizeForImageCell : public kit::TableViewCell {
public:
    using kit::TableViewCell::TableViewCell;
    void layoutSubviews() override;
};
