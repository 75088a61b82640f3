#pragma once

#include "kabstractbutton.h"

#include <QtCore/QMargins>

class KCheckButtonPrivate;

// A check box: a toggle button showing a state image (unchecked and checked groups of normal,
// hover, down and disabled) and, from the first setText on, a text label beside it, laid out
// in a row (or a column with "vertical").
//
// An image list of two, three or six paths is expanded to the eight states:
//   a|b         -> a|a|a|a|b|b|b|b
//   a|b|c       -> a|b|b|a|c|c|c|c
//   a|b|c|d|e|f -> a|b|c|c|d|e|f|f
// any other list reaches the frame as it is.
class TESSARO_EXPORT KCheckButton : public KAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int imageWidth READ imageWidth WRITE setImageWidth)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(bool autoAdjust READ autoAdjust WRITE setAutoAdjust)
    Q_PROPERTY(QMargins textMargin READ textMargins WRITE setTextMargins)
    Q_PROPERTY(bool vertical READ vertical WRITE setVertical)
    Q_PROPERTY(bool reverse READ reverseOrder WRITE setReverseOrder)
    Q_PROPERTY(QObject *label READ label)
    Q_PROPERTY(QObject *frame READ frame)

public:
    explicit KCheckButton(QGraphicsItem *parent = nullptr);
    ~KCheckButton() override;

    // The expanded form of a state image list (see above).
    static QString expandImageList(const QString &list);

    QString text() const;
    // Makes the label on first use.
    void setText(const QString &text);
    // The label's margins; nothing while there is no label.
    QMargins textMargins() const;
    void setTextMargins(const QMargins &margins);
    QString imagePath() const;
    // Keeps the image's fixed width; setImageWidth or setAutoAdjust fits it again.
    void setImagePath(const QString &path);
    int imageWidth() const;
    void setImageWidth(int width);
    bool autoAdjust() const;
    // The label follows its text, the image takes its own width and the button's width
    // follows its parts (also when on is false).
    void setAutoAdjust(bool on);
    bool vertical() const;
    // Vertical: the image stands above the text.
    void setVertical(bool on);
    bool reverseOrder() const;
    // Reversed: the text stands before the image.
    void setReverseOrder(bool on);

    QObject *label() const;
    QObject *frame() const;

protected:
    void updateLayout() override;
    void updateState(ButtonStates state) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KCheckButton)
    Q_DISABLE_COPY(KCheckButton)
    void applyOrder();
};
