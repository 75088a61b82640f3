/*
 * Switches a label between its own look and a warning. The own colour and weight are kept as
 * properties on the label, and the saved colour's presence tells that it shows the warning.
 */
#include "serverstatelook.h"

#include <tessaro/klabel.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace {

const char normalColorKey[] = "serverStateNormalColor";
const char normalBoldKey[] = "serverStateNormalBold";
const QColor fallbackWarning(176, 32, 32);

} // namespace

namespace ServerStateLook {

QColor warningColor(const KLabel *label)
{
    const QStringList parts = label
        ? label->property("warningTextColor").toString().split(QLatin1Char(','))
        : QStringList();
    // An unset property also ends here: an empty string splits into one part.
    if (parts.size() != 3)
        return fallbackWarning;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return fallbackWarning;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void apply(KLabel *label, bool lost)
{
    if (!label)
        return;
    const bool remembered = label->property(normalColorKey).isValid();
    if (lost) {
        // Saved once per loss; a repeated call would store the warning colour as the label's own.
        if (!remembered) {
            label->setProperty(normalColorKey, label->textColor());
            label->setProperty(normalBoldKey, label->bold());
        }
        label->setTextColor(warningColor(label));
        label->setBold(true);
        return;
    }
    if (!remembered)
        return;
    label->setTextColor(label->property(normalColorKey).value<QColor>());
    label->setBold(label->property(normalBoldKey).toBool());
    // Setting an invalid variant removes the property, so the next loss saves the look afresh.
    label->setProperty(normalColorKey, QVariant());
    label->setProperty(normalBoldKey, QVariant());
}

} // namespace ServerStateLook
