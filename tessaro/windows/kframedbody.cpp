/*
 * Puts together the two-row body of a framed window and derives the children's object names from
 * the window's address, so a lookup by name must pass the same window object.
 */
#include "kframedbody_p.h"

#include "kspacer.h"
#include "ktitlebar.h"

namespace {

QString withAddress(const char *prefix, const QObject *window)
{
    return QString::fromLatin1(prefix) + QString::number(qint64(reinterpret_cast<qintptr>(window)));
}

} // namespace

QString KFramedBody::titlebarName(const QObject *window)
{
    return withAddress("titlebar", window);
}

QString KFramedBody::contentName(const QObject *window)
{
    return withAddress("content", window);
}

KTitlebar *KFramedBody::build(const QObject *window, KWidget *root, KWidget **content)
{
    auto *titlebar = new KTitlebar(root);
    titlebar->setObjectName(titlebarName(window));
    auto *box = new KSpacer(root);
    box->setObjectName(contentName(window));
    box->setLayoutType(KWidget::VBox);
    root->addItem(titlebar);
    root->addItem(box);
    // A caller with no use for the box may pass null.
    if (content)
        *content = box;
    return titlebar;
}
