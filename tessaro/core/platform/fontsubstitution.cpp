#include "fontsubstitution.h"

#include <QtGui/QFont>

#ifdef TESSARO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace FontSubstitution {

QStringList cjkUiFamilies()
{
    QStringList families;
#ifdef TESSARO_HAVE_FONTCONFIG
    FcPattern *pattern = FcPatternCreate();
    FcLangSet *chinese = FcLangSetCreate();
    FcLangSetAdd(chinese, reinterpret_cast<const FcChar8 *>("zh-cn"));
    FcPatternAddLangSet(pattern, FC_LANG, chinese);
    FcLangSetDestroy(chinese);
    // Only the properties named here are present in the listed fonts, so a property read in the
    // loop below has to be in this set.
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_SPACING, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts)
        return families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern *font = fonts->fonts[i];
        FcLangSet *langs = nullptr;
        // Only an exact match for English passes; a font that covers just Chinese is left out,
        // since Latin text would then come from another family.
        if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch
            || FcLangSetHasLang(langs, reinterpret_cast<const FcChar8 *>("en")) != FcLangEqual)
            continue;
        // User interface text wants a proportional family.
        int spacing = FC_PROPORTIONAL;
        // An absent spacing counts as proportional. Dual-width fonts (90) stay in, monospaced
        // (100) and character-cell ones (110) are dropped.
        if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch
            && spacing >= FC_MONO)
            continue;
        FcChar8 *name = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        // name points into the font set, so it is copied into a QString before FcFontSetDestroy
        // frees the set.
        const QString family = QString::fromUtf8(reinterpret_cast<const char *>(name));
        // Monospaced CJK families often leave their spacing unset.
        if (family.contains(QLatin1String("Mono"), Qt::CaseInsensitive))
            continue;
        if (!families.contains(family))
            families << family;
    }
    FcFontSetDestroy(fonts);
    // The order matters to preferredCjkUiFamily, which falls back to the first entry; sorting
    // keeps that choice independent of fontconfig's listing order.
    families.sort(Qt::CaseInsensitive);
#endif
    return families;
}

bool isInstalled(const QString &family)
{
#ifdef TESSARO_HAVE_FONTCONFIG
    const QByteArray name = family.toUtf8();
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
#else
    Q_UNUSED(family)
    return true;
#endif
}

QString preferredCjkUiFamily(const QStringList &installed)
{
    // Sans families made for screen text, in the order a Chinese desktop would pick them.
    static const char *const preferred[] = { "WenQuanYi Micro Hei", "Noto Sans CJK SC",
        "Source Han Sans SC", "Source Han Sans CN", "WenQuanYi Zen Hei", "Droid Sans Fallback" };
    for (const char *family : preferred) {
        const QString name = QLatin1String(family);
        // The comparison ignores case, and the spelling returned is the one from the table above,
        // not the one in installed.
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return installed.value(0);
}

void substituteIfMissing(const QString &family)
{
    if (isInstalled(family))
        return;
    const QString substitute = preferredCjkUiFamily(cjkUiFamilies());
    if (!substitute.isEmpty() && !QFont::substitutes(family).contains(substitute))
        QFont::insertSubstitution(family, substitute);
}

} // namespace FontSubstitution
