/*
 * Forms a plain base for objects embedded in a text document, with a fixed size of 80 by 36, no
 * drawing and no mouse handling.
 */
#include "ktextobject.h"

#include "ktextedit.h"
#include "ktextobject_p.h"

#include <QtGui/QTextDocument>

KTextObject::KTextObject(KTextEdit *edit)
    : KTextObject(*new KTextObjectPrivate, edit)
{
}

// Takes ownership of dd, which must be allocated with new.
KTextObject::KTextObject(KTextObjectPrivate &dd, KTextEdit *edit)
    : QObject(nullptr)
    , d_ptr(&dd)
{
    // Both fields have to be set before _init reads them.
    d_ptr->q_ptr = this;
    d_ptr->edit = edit;
    _init();
}

KTextObject::~KTextObject()
{
    delete d_ptr;
}

void KTextObject::_init()
{
    Q_D(KTextObject);
    // Destroyed with the document it draws in.
    if (d->edit && d->edit->document())
        setParent(d->edit->document());
}

QSizeF KTextObject::intrinsicSize(QTextDocument *, int, const QTextFormat &)
{
    return QSizeF(80, 36);
}

void KTextObject::drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &)
{
}

void KTextObject::commonEvent(QMouseEvent *, unsigned int) { }
