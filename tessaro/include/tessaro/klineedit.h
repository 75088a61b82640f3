#pragma once

#include "kwidget.h"

#include <QtCore/QMargins>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtWidgets/QLineEdit>

class KLineEditPrivate;
class QKeyEvent;

// The single-line text field of framework windows: a QLineEditEx hosted in a proxy, over an
// optional state-image frame. It validates integers, floating-point numbers or a pattern, and
// tells the user what is expected when the field is left holding text that does not pass.
class TESSARO_EXPORT KLineEdit : public KWidget {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(bool focus READ focus WRITE setFocus)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QString adjustText READ text WRITE setAdjustText)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(QLineEdit::EchoMode mode READ echoMode WRITE setEchoMode)
    Q_PROPERTY(Qt::Alignment textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(QMargins textMargins READ textMargins WRITE setTextMargins)
    Q_PROPERTY(bool hasFrame READ hasFrame WRITE setFrame)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString inputMask READ inputMask WRITE setInputMask)
    Q_PROPERTY(QSize intValidator READ intValidator WRITE setIntValidator)
    Q_PROPERTY(QSizeF doubleValidator READ doubleValidator WRITE setDoubleValidator)
    Q_PROPERTY(QString regExpValidator READ regExpValidator WRITE setRegExpValidator)
    Q_PROPERTY(QString validatorTip READ validatorTip WRITE setValidatorTip)
    Q_PROPERTY(bool hasContextMenu READ hasContextMenu WRITE setHasContextMenu)
    Q_PROPERTY(QObject *edit READ realLineEdit)
    Q_PROPERTY(QObject *frame READ frame)

public:
    explicit KLineEdit(QGraphicsItem *parent = nullptr);
    ~KLineEdit() override;

    bool readOnly() const;
    void setReadOnly(bool readOnly);
    // Whether the inner edit has the keyboard focus; true gives it the focus as a click does,
    // false takes it away.
    bool focus() const;
    void setFocus(bool focus);
    using QGraphicsItem::setFocus;
    QString styleSheet() const;
    void setStyleSheet(const QString &sheet);
    QString text() const;
    void setText(const QString &text);
    // Sets the text and fixes the item's width to the text's extent.
    void setAdjustText(const QString &text);
    void insert(const QString &text);
    bool modified() const;
    QColor textColor() const;
    void setTextColor(const QColor &color);
    int fontSize() const;
    void setFontSize(int pixelSize);
    QFont font() const;
    void setFont(const QFont &font);
    QSize contentSize() const;
    int maxLength() const;
    void setMaxLength(int length);
    QLineEdit::EchoMode echoMode() const;
    void setEchoMode(QLineEdit::EchoMode mode);
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment alignment);
    QMargins textMargins() const;
    void setTextMargins(const QMargins &margins);
    QString inputMask() const;
    void setInputMask(const QString &mask);

    // The frame is made on first use and afterwards only shown or hidden. setFrame(true) on an
    // item without frame image uses the built-in line edit image.
    bool hasFrame() const;
    void setFrame(bool visible);
    QString frameImage() const;
    // An empty list changes nothing.
    void setFrameImage(const QString &imageList);

    // One validator at a time; setting another kind replaces the current one. A range is
    // (bottom, top) as width and height.
    QSize intValidator() const;
    void setIntValidator(const QSize &range);
    QSizeF doubleValidator() const;
    void setDoubleValidator(const QSizeF &range);
    QString regExpValidator() const;
    void setRegExpValidator(const QString &pattern);
    // Shown instead of the built-in message when the text does not pass.
    QString validatorTip() const;
    void setValidatorTip(const QString &tip);

    bool hasContextMenu() const;
    void setHasContextMenu(bool on);

    QObject *realLineEdit() const;
    QObject *frame() const;

    // A read-only look-alike of a label, and back to an editable field.
    void setLabel();
    void setEdit();

Q_SIGNALS:
    void clicked(QKeyEvent *event);
    void textChanged(QString txt);
    void textEdited(QString txt);
    void cursorPositionChanged(int old, int now);
    void returnPressed();
    void editingFinished();
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    // Opens the edit's menu when allowed; the request travels on to the items below either way.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private Q_SLOTS:
    void on_edit_focusOut();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KLineEdit)
    Q_DISABLE_COPY(KLineEdit)
    void updateLayout();
    void showValidatorMessage(const QString &message);
};
