// The child tags of widget elements: data handed to the holder at once, and connections and
// invocations recorded while the tree is built and carried out at the end of the load.
#include "kxmlui_p.h"

#include "kconverter_p.h"
#include "kwidget.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>

#include <array>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcXmlUI)

namespace {

// invokeMethod() takes at most ten generic arguments, and invoke() spells out one array slot for
// each, so this number and that call have to change together.
constexpr int maxArguments = 10;

Qt::ConnectionType connectionTypeOf(const XMLNode &tag)
{
    const char *type = tag.attribute("connect", "auto");
    if (std::strcmp(type, "direct") == 0)
        return Qt::DirectConnection;
    if (std::strcmp(type, "queue") == 0)
        return Qt::QueuedConnection;
    // An absent or unknown value ends here as well: the call is then direct within the receiver's
    // own thread and queued from another.
    return Qt::AutoConnection;
}

// Turns the children of parent, not parent itself, into a list of single-entry maps from tag name
// to attributes. A list keeps document order and repeated names, which one map could not. A child
// a with x="1" that holds an empty b becomes [{a: {x: "1", children: [{b: {}}]}}].
QVariantList variantForm(const XMLNode &parent)
{
    QVariantList list;
    for (XMLNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        QVariantMap attributes;
        const int count = child.attributeCount();
        for (int i = 0; i < count; ++i)
            attributes.insert(QString::fromUtf8(child.attributeName(i)),
                QString::fromUtf8(child.attributeValue(i)));
        // Inserted after the attributes, so nested tags replace an attribute that is itself called
        // "children"; a leaf gets no such key from here.
        if (!child.firstChild().isNull())
            attributes.insert(QStringLiteral("children"), variantForm(child));
        QVariantMap entry;
        entry.insert(child.nameString(), attributes);
        list.append(entry);
    }
    return list;
}

// Qt picks the holder's method by name and argument type: with the defaults that is setData(const
// XMLNode*), with the model "variant" it is setData(QVariant). Any other model calls nothing, and
// the result of the call is not looked at.
void handleData(const XMLNode &tag, KWidget *holder)
{
    const QByteArray function = tag.attribute("function", "setData");
    const char *model = tag.attribute("model", "xml");
    const Qt::ConnectionType type = connectionTypeOf(tag);
    if (std::strcmp(model, "xml") == 0) {
        // A generic argument wants the address of the value passed, here the address of a pointer,
        // so the pointer needs a variable of its own.
        const XMLNode *node = &tag;
        QMetaObject::invokeMethod(
            holder, function.constData(), type, QGenericArgument("const XMLNode*", &node));
    } else if (std::strcmp(model, "variant") == 0) {
        const QVariant data = variantForm(tag);
        QMetaObject::invokeMethod(
            holder, function.constData(), type, QGenericArgument("QVariant", &data));
    }
}

// One argument of an invoke tag, "type(value)", ready to be passed.
struct Argument {
    QByteArray typeName;
    QVariant value;
    bool refersToVariant = false;
    // The result only points into this object, so the Argument has to stay alive and unchanged
    // until the call is made.
    QGenericArgument generic() const
    {
        // A QVariant parameter takes the address of the variant itself, any other type that of the
        // value inside it.
        return QGenericArgument(typeName.constData(),
            refersToVariant ? static_cast<const void *>(&value) : value.constData());
    }
};

// Returns false with a reason in *problem; *argument may then be half filled. For "int(5)" open is
// 3 and close is 5, which gives the type "int" and the text "5". Blanks around the type are
// dropped, those in the value stay.
bool parseArgument(
    const QString &text, const KLoadState &state, Argument *argument, QString *problem)
{
    const int open = text.lastIndexOf(QLatin1Char('('));
    const int close = text.lastIndexOf(QLatin1Char(')'));
    if (open <= 0 || close < open) {
        *problem = QStringLiteral("\"%1\" is not of the form type(value)").arg(text);
        return false;
    }
    const QByteArray typeName = text.left(open).trimmed().toLatin1();
    const QString valueText = text.mid(open + 1, close - open - 1);
    const QMetaType type = QMetaType::fromName(typeName);
    if (!type.isValid() || type.id() == QMetaType::VoidStar) {
        *problem
            = QStringLiteral("the type %1 cannot be passed").arg(QString::fromLatin1(typeName));
        return false;
    }
    argument->typeName = type.name();
    if (type.flags() & QMetaType::PointerToQObject) {
        // A named object of this load, or null when there is none.
        QObject *object = state.namedObjects.value(valueText).data();
        // An unknown name is passed as null, but an object of another class is refused, since the
        // callee would take the pointer for the declared class.
        if (object && type.metaObject() && !object->metaObject()->inherits(type.metaObject())) {
            *problem = QStringLiteral("the object %1 is no %2")
                           .arg(valueText, QString::fromLatin1(typeName));
            return false;
        }
        argument->value = QVariant(type, &object);
        return true;
    }
    QVariant value = convertAttributeValue(type.id(), valueText);
    if (type.id() == QMetaType::QVariant) {
        argument->value = value;
        argument->refersToVariant = true;
        return true;
    }
    // The callee reads the value's raw storage as the declared type, so a variant of another type
    // must be converted first or refused.
    if (value.metaType() != type && !value.convert(type)) {
        *problem = QStringLiteral("\"%1\" does not convert to %2")
                       .arg(valueText, QString::fromLatin1(typeName));
        return false;
    }
    argument->value = value;
    return true;
}

void invoke(const KInvocationRecord &record, const KLoadState &state)
{
    QObject *target = record.target.data();
    if (!target)
        return;
    const QString text = QString::fromUtf8(record.arguments);
    QList<Argument> arguments;
    QString problem;
    if (!text.isEmpty()) {
        // Commas are split before parentheses are looked at, so a value cannot hold one:
        // "QPoint(1,2)" falls into "QPoint(1" and "2)", and the call is dropped.
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() > maxArguments)
            problem = QStringLiteral("more than %1 arguments").arg(maxArguments);
        for (const QString &part : parts) {
            if (!problem.isEmpty())
                break;
            Argument argument;
            if (parseArgument(part, state, &argument, &problem))
                arguments.append(argument);
        }
    }
    if (!problem.isEmpty()) {
        // A call with fewer arguments than written would be a different call.
        qCWarning(
            lcXmlUI, "invoke %s: %s; not called", record.function.constData(), qPrintable(problem));
        return;
    }
    // Unused slots keep an empty name, which ends the argument list for invokeMethod(). The filled
    // ones point into arguments, which must not change from here on.
    std::array<QGenericArgument, maxArguments> generic {};
    for (int i = 0; i < arguments.size(); ++i)
        generic[size_t(i)] = arguments.at(i).generic();
    QMetaObject::invokeMethod(target, record.function.constData(), Qt::ConnectionType(record.type),
        generic[0], generic[1], generic[2], generic[3], generic[4], generic[5], generic[6],
        generic[7], generic[8], generic[9]);
}

} // namespace

void KXmlUIPrivate::handleTag(const char *suffix, const XMLNode &tag, KWidget *holder)
{
    if (std::strcmp(suffix, "data") == 0) {
        handleData(tag, holder);
    } else if (std::strcmp(suffix, "event") == 0) {
        KConnectionRecord record;
        record.receiver = holder;
        record.senderName = tag.attributeString("object");
        // The text has to read as the SIGNAL() macro would write it: the attribute "clicked()"
        // becomes "2clicked()".
        record.signal = QByteArray("2") + tag.attribute("signal", "");
        record.slot = QByteArray("1") + tag.attribute("slot", "");
        record.type = connectionTypeOf(tag);
        state().connections.append(record);
    } else if (std::strcmp(suffix, "invoke") == 0) {
        KInvocationRecord record;
        record.target = holder;
        record.function = tag.attribute("function", "");
        record.arguments = tag.attribute("arguments", "");
        record.type = connectionTypeOf(tag);
        state().invocations.append(record);
    }
}

void KXmlUIPrivate::runDeferred(const KLoadState &records)
{
    for (const KConnectionRecord &record : records.connections) {
        QObject *receiver = record.receiver.data();
        // Names are resolved only now, so a tag may name an object that is built after it.
        QObject *sender = records.namedObjects.value(record.senderName).data();
        if (!receiver || !sender)
            continue;
        QObject::connect(sender, record.signal.constData(), receiver, record.slot.constData(),
            Qt::ConnectionType(record.type));
    }
    // Invocations come second so that signals they emit already reach the slots connected above.
    for (const KInvocationRecord &record : records.invocations)
        invoke(record, records);
}
