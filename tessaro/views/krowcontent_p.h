#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

class KImageItem;
class KLabel;
class KWidget;

// The content shared by the list and tree row widgets: an optional icon before a text label.
namespace KRowContent {

// Lays the row out on first use, makes the label, makes the icon the first time one is
// given, and refreshes both. A row that lost its icon keeps the image, shrunk to nothing.
void reset(KWidget *row, QPointer<KLabel> &label, QPointer<KImageItem> &image, const QString &icon,
    const QString &text);

// Applies a background that holds a QColor; any other value is ignored.
void applyBackground(KWidget *row, const QVariant &background);

} // namespace KRowContent
