#include "app/settings/sizeForImageCell.h"

#include "kit/ui/Device.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

void sizeForImageCell::layoutSubviews() {
    kit::TableViewCell::layoutSubviews();
    bool phone = kit::userInterfaceIdiom() == kit::UserInterfaceIdiom::Phone;
    if (auto image = imageView()) image->setFrame({5, 5, 50, 50});
    if (phone) {
        textLabel()->setFrame({63, 0, 380, 47});
        if (auto detail = detailTextLabel()) detail->setFrame({63, 43, 200, 15});
    } else {
        textLabel()->setFrame({70, 0, 730, 47});
        if (auto detail = detailTextLabel()) detail->setFrame({70, 43, 200, 17});
    }
}
