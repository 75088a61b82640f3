/*
 * Turns a check button into a radio button by its looks alone: the constructor installs another
 * image set, and all behaviour stays with KCheckButton.
 */
#include "kradiobutton.h"

namespace {

// Eight images in two groups of four, unselected before selected, each ordered normal, hover,
// pressed, disabled.
const char *const radioImages = ":/image/theme/radiobox_default_normal.png|"
                                ":/image/theme/radiobox_default_hover.png|"
                                ":/image/theme/radiobox_default_pressdown.png|"
                                ":/image/theme/radiobox_default_disable.png|"
                                ":/image/theme/radiobox_selected_normal.png|"
                                ":/image/theme/radiobox_selected_hover.png|"
                                ":/image/theme/radiobox_selected_pressdown.png|"
                                ":/image/theme/radiobox_selected_disable.png";

} // namespace

KRadioButton::KRadioButton(QGraphicsItem *parent)
    : KCheckButton(parent)
{
    setImagePath(QString::fromLatin1(radioImages));
}

KRadioButton::~KRadioButton() = default;
