#pragma once

#include "tessaro_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace pugi {
class xml_document;
struct xml_node_struct;
}

// A read-only element of a parsed XML document. Copies are cheap and share the document,
// which lives as long as any node taken from it. Only elements are visible as children; text,
// comments and processing instructions are skipped. Names and values are UTF-8 and stay valid
// while a node of the document exists.
class TESSARO_EXPORT XMLNode {
public:
    XMLNode();
    ~XMLNode();
    XMLNode(const XMLNode &other);
    XMLNode &operator=(const XMLNode &other);

    // Parses UTF-8 text (a byte order mark and CRLF line ends are accepted). The document node
    // goes to *document even on error, holding whatever was read before the error, so that a
    // caller can look at it. Returns true when the text parsed without error.
    static bool parse(const QByteArray &text, XMLNode *document, QString *errorMessage = nullptr);

    bool isNull() const;
    // True for the node that parse() returns, which holds the top-level elements.
    bool isDocument() const;

    const char *name() const;
    QString nameString() const;
    // The text directly inside the element, white space around it removed.
    QString text() const;

    int childCount() const;
    XMLNode child(int index) const;
    // The index-th child element named name.
    XMLNode child(const char *name, int index = 0) const;
    // A path of child element names separated by "/", from this node.
    XMLNode childByPath(const char *path) const;
    XMLNode firstChild() const;
    XMLNode nextSibling() const;

    struct Attribute {
        const char *name;
        const char *value;
    };
    // Every attribute in document order, read in one pass; prefer this to the indexed
    // forms below, which walk the list from its start on every call.
    QList<Attribute> attributes() const;
    int attributeCount() const;
    const char *attributeName(int index) const;
    const char *attributeValue(int index) const;
    bool hasAttribute(const char *name) const;
    // The value of the attribute, or defaultValue when the element has no such attribute.
    const char *attribute(const char *name, const char *defaultValue = nullptr) const;
    QString attributeString(const char *name, const QString &defaultValue = QString()) const;

    bool operator==(const XMLNode &other) const { return m_node == other.m_node; }
    bool operator!=(const XMLNode &other) const { return m_node != other.m_node; }

private:
    XMLNode(const std::shared_ptr<pugi::xml_document> &document, pugi::xml_node_struct *node);

    std::shared_ptr<pugi::xml_document> m_document;
    pugi::xml_node_struct *m_node = nullptr;
};
