/*
 * Wraps pugixml nodes in copyable handles. An XMLNode pairs a raw node pointer with a share in the
 * document that owns the node, so the tree lives as long as a handle into it does. parse() builds
 * the tree and hands out its document node, and each lookup returns a new handle on the same
 * document. Lookups on a null handle give null or empty results, so calls can be chained and
 * checked once at the end. Returned const char pointers into the tree are valid only while some
 * handle keeps the document alive.
 */
#include "xmlnode.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

pugi::xml_node elementOf(pugi::xml_node_struct *node)
{
    return pugi::xml_node(node);
}

// Returns the given node itself when it is an element, so callers must pass next_sibling() to move
// on.
pugi::xml_node nextElement(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

pugi::xml_node firstElement(pugi::xml_node parent)
{
    return nextElement(parent.first_child());
}

pugi::xml_attribute attributeAt(pugi::xml_node node, int index)
{
    // Without this test a negative index would skip the loop and give the first attribute.
    if (index < 0)
        return pugi::xml_attribute();
    pugi::xml_attribute a = node.first_attribute();
    for (; a && index > 0; --index)
        a = a.next_attribute();
    return a;
}

} // namespace

XMLNode::XMLNode() = default;
XMLNode::~XMLNode() = default;
XMLNode::XMLNode(const XMLNode &other) = default;
XMLNode &XMLNode::operator=(const XMLNode &other) = default;

XMLNode::XMLNode(const std::shared_ptr<pugi::xml_document> &document, pugi::xml_node_struct *node)
    : m_document(node ? document : nullptr)
    , m_node(node)
{
}

bool XMLNode::parse(const QByteArray &text, XMLNode *document, QString *errorMessage)
{
    auto doc = std::make_shared<pugi::xml_document>();
    // Text around elements is trimmed; comments and declarations are not kept.
    const unsigned options = pugi::parse_default | pugi::parse_trim_pcdata;
    // load_buffer() works on its own copy, so text need not outlive this call.
    const pugi::xml_parse_result result
        = doc->load_buffer(text.constData(), size_t(text.size()), options, pugi::encoding_utf8);
    // Set even when parsing fails, and then holds whatever was read before the error; the return
    // value tells the two cases apart.
    if (document)
        *document = XMLNode(doc, doc->internal_object());
    if (!result) {
        if (errorMessage)
            *errorMessage = QStringLiteral("%1 at offset %2")
                                .arg(QString::fromUtf8(result.description()))
                                .arg(qint64(result.offset));
        return false;
    }
    if (errorMessage)
        errorMessage->clear();
    return true;
}

bool XMLNode::isNull() const
{
    return m_node == nullptr;
}

bool XMLNode::isDocument() const
{
    return m_node && elementOf(m_node).type() == pugi::node_document;
}

const char *XMLNode::name() const
{
    return elementOf(m_node).name();
}

QString XMLNode::nameString() const
{
    return QString::fromUtf8(name());
}

QString XMLNode::text() const
{
    // Gives the first text child only: "x" for <a>x<b/>y</a>.
    return QString::fromUtf8(elementOf(m_node).child_value());
}

int XMLNode::childCount() const
{
    int count = 0;
    // Walks the siblings on each call, as child(index) does, so stepping with firstChild() and
    // nextSibling() is cheaper for long lists.
    for (pugi::xml_node n = firstElement(elementOf(m_node)); n; n = nextElement(n.next_sibling()))
        ++count;
    return count;
}

XMLNode XMLNode::child(int index) const
{
    if (index < 0)
        return XMLNode();
    pugi::xml_node n = firstElement(elementOf(m_node));
    // Only elements count: in <a>text<b/><c/></a>, index 1 is c. Running past the end gives a null
    // handle.
    for (; n && index > 0; --index)
        n = nextElement(n.next_sibling());
    return XMLNode(m_document, n.internal_object());
}

XMLNode XMLNode::child(const char *name, int index) const
{
    if (!name || index < 0)
        return XMLNode();
    // The index counts only children of this name: among b, c, b, index 1 of "b" is the third
    // element.
    pugi::xml_node n = elementOf(m_node).child(name);
    for (; n && index > 0; --index)
        n = n.next_sibling(name);
    return XMLNode(m_document, n.internal_object());
}

XMLNode XMLNode::childByPath(const char *path) const
{
    if (!path)
        return XMLNode();
    pugi::xml_node n = elementOf(m_node);
    const char *part = path;
    while (n && *part) {
        const char *end = std::strchr(part, '/');
        const size_t length = end ? size_t(end - part) : std::strlen(part);
        // Empty parts are skipped, so "/a//b/" equals "a/b", and an empty path gives this node
        // itself.
        if (length > 0) {
            pugi::xml_node found = firstElement(n);
            // The lengths must match as well, or the part "it" would accept "item". The first
            // match is taken at each level without going back: if the first a has no b, "a/b" is
            // null even when a second a has one.
            while (found
                && !(std::strlen(found.name()) == length
                    && std::strncmp(found.name(), part, length) == 0))
                found = nextElement(found.next_sibling());
            n = found;
        }
        part += length;
        if (*part == '/')
            ++part;
    }
    return XMLNode(m_document, n.internal_object());
}

XMLNode XMLNode::firstChild() const
{
    return XMLNode(m_document, firstElement(elementOf(m_node)).internal_object());
}

XMLNode XMLNode::nextSibling() const
{
    if (!m_node)
        return XMLNode();
    return XMLNode(m_document, nextElement(elementOf(m_node).next_sibling()).internal_object());
}

QList<XMLNode::Attribute> XMLNode::attributes() const
{
    QList<Attribute> list;
    for (pugi::xml_attribute a = elementOf(m_node).first_attribute(); a; a = a.next_attribute())
        list.append(Attribute { a.name(), a.value() });
    return list;
}

int XMLNode::attributeCount() const
{
    int count = 0;
    for (pugi::xml_attribute a = elementOf(m_node).first_attribute(); a; a = a.next_attribute())
        ++count;
    return count;
}

const char *XMLNode::attributeName(int index) const
{
    // An index out of range gives an empty string, not a null pointer.
    return attributeAt(elementOf(m_node), index).name();
}

const char *XMLNode::attributeValue(int index) const
{
    return attributeAt(elementOf(m_node), index).value();
}

bool XMLNode::hasAttribute(const char *name) const
{
    return name && elementOf(m_node).attribute(name);
}

const char *XMLNode::attribute(const char *name, const char *defaultValue) const
{
    if (!name)
        return defaultValue;
    const pugi::xml_attribute a = elementOf(m_node).attribute(name);
    // An attribute that is present but empty gives its empty value, not the default.
    return a ? a.value() : defaultValue;
}

QString XMLNode::attributeString(const char *name, const QString &defaultValue) const
{
    const char *value = attribute(name);
    // The default stands in for a null pointer only, so an empty value stays empty.
    return value ? QString::fromUtf8(value) : defaultValue;
}
