/*
 * Has KFramedBody build into the window's root at construction; titlebar() and rootWidget() find
 * children by its names, null when none matches.
 */
#include "kdialog.h"

#include "kdialogbase_p.h"
#include "kframedbody_p.h"

KDialog::KDialog(QWidget *parent)
    : KDialogBase(parent)
{
    init();
}

KDialog::KDialog(KDialogBasePrivate &dd, QWidget *parent)
    : KDialogBase(dd, parent)
{
    init();
}

KDialog::~KDialog() = default;

void KDialog::init()
{
    // Qualified, because KDialog's own rootWidget() looks up a child by name instead.
    KFramedBody::build(this, KWindow::rootWidget(), nullptr);
}

KTitlebar *KDialog::titlebar() const
{
    return findChild<KTitlebar *>(KFramedBody::titlebarName(this));
}

KWidget *KDialog::rootWidget()
{
    return findChild<KWidget *>(KFramedBody::contentName(this));
}
