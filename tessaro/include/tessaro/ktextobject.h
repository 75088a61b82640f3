#pragma once

#include "tessaro_global.h"

#include <QtCore/QObject>
#include <QtGui/QTextObjectInterface>

class KTextEdit;
class KTextObjectPrivate;
class QMouseEvent;

// Handler of inline objects of a user object type in a KTextEdit's document: registered by
// client code with the document layout, it gets the mouse events on its objects.
class TESSARO_EXPORT KTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit KTextObject(KTextEdit *edit);
    ~KTextObject() override;

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
        const QTextFormat &format) override;
    // A mouse event on the object with the given id; subclasses react here.
    virtual void commonEvent(QMouseEvent *e, unsigned int id);

protected:
    KTextObject(KTextObjectPrivate &dd, KTextEdit *edit);
    KTextObjectPrivate *d_ptr;

private:
    Q_DECLARE_PRIVATE(KTextObject)
    Q_DISABLE_COPY(KTextObject)
    void _init();
};
