#pragma once
// How the status label tells that the sound server went away: as a warning in the window's
// own palette, where the grey subtitle would be easy to miss. The label's own look comes back
// once the server answers.

#include <QtGui/QColor>

class KLabel;

namespace ServerStateLook {

// The warning colour: the label's "warningTextColor" attribute ("r,g,b") from the window
// description, else a dark red that reads at better than 4.5:1 on the window's light body.
QColor warningColor(const KLabel *label);
// Shows the label as a warning while lost, in its own look otherwise.
void apply(KLabel *label, bool lost);

} // namespace ServerStateLook
