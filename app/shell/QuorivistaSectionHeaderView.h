#pragma once
#include <memory>
#include <string>

#include "kit/ui/Object.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class Label;
}  // namespace kit

class QuorivistaSectionHeaderView;

// Told when a header is tapped open or closed. Both are optional: a delegate that does not
// implement them leaves the tap at turning the header's arrow.
class QuorivistaSectionHeaderViewDelegate : public virtual kit::Object {
public:
    virtual void sectionHeaderViewSectionOpened(QuorivistaSectionHeaderView&, int /*section*/) {}
    virtual void sectionHeaderViewSectionClosed(QuorivistaSectionHeaderView&, int /*section*/) {}
};

// The collapsible header of a home-screen section: a light steel-blue bar with an arrow ("▸"
// closed, "▾" open) and a bold white title. A tap anywhere on it turns the arrow and tells the
// delegate.
class QuorivistaSectionHeaderView : public kit::View {
public:
    // initWithFrame:title:section:opened:delegate:
    QuorivistaSectionHeaderView(const kit::Rect& frame, const std::string& title, int section, bool opened,
                                QuorivistaSectionHeaderViewDelegate* delegate);

    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Button> disclosureButton;
    int section = 0;
    bool opened = false;
    QuorivistaSectionHeaderViewDelegate* delegate() const { return headerDelegate.get(); }
    void setDelegate(QuorivistaSectionHeaderViewDelegate* d) { headerDelegate = d; }

    void toggleAction();

    std::string className() const override { return "QuorivistaSectionHeaderView"; }

private:
    kit::WeakRef<QuorivistaSectionHeaderViewDelegate> headerDelegate;
};
