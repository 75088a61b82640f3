/*
 * Checks that XMLNode turns bytes into a tree of elements which can be walked by index, name, path
 * or sibling. Nodes are small handles: a node taken from a document stays readable after the
 * document variable is gone. Questions with no answer, such as a bad index, a missing name or a
 * null node, give a null node, a null pointer or an empty string, so calls can be chained without
 * checks in between.
 */
#include "xmlnode.h"

#include <gtest/gtest.h>

namespace {

TEST(XMLNodeTest, ReadsElementsAndAttributesOfUtf8WithBomAndCrlf)
{
    const QByteArray text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                            "<!-- a comment -->\r\n"
                            "<uitree>\r\n"
                            "  <KWindow objectName=\"top\" title=\"\xE6\x8F\x90\xE7\xA4\xBA\">\r\n"
                            "    text before\r\n"
                            "    <KSpacer layout=\"VBox\"/>\r\n"
                            "    <!-- skipped -->\r\n"
                            "    <KLabel text=\"a&amp;b\" multi=\"line1&#10;line2\"/>\r\n"
                            "  </KWindow>\r\n"
                            "</uitree>\r\n"
                            "<uihelper/>\r\n";
    XMLNode doc;
    QString error;
    ASSERT_TRUE(XMLNode::parse(text, &doc, &error)) << error.toStdString();
    EXPECT_TRUE(doc.isDocument());
    // The two are uitree and uihelper, so more than one element may stand at the top level.
    EXPECT_EQ(doc.childCount(), 2); // the declaration and comment are not elements

    // The path starts with a child of the document, as the document itself has no step in it.
    const XMLNode window = doc.childByPath("uitree/KWindow");
    ASSERT_FALSE(window.isNull());
    EXPECT_STREQ(window.name(), "KWindow");
    EXPECT_EQ(window.attributeCount(), 2);
    EXPECT_STREQ(window.attributeName(0), "objectName");
    EXPECT_STREQ(window.attributeValue(0), "top");
    EXPECT_EQ(window.attributeString("title"), QString::fromUtf8("\xE6\x8F\x90\xE7\xA4\xBA"));
    // The text comes back without the line breaks and indentation around it.
    EXPECT_EQ(window.text(), QStringLiteral("text before"));
    EXPECT_EQ(window.childCount(), 2);
    EXPECT_STREQ(window.child(0).name(), "KSpacer");
    EXPECT_STREQ(window.child(1).name(), "KLabel");
    EXPECT_TRUE(window.child(2).isNull());
    EXPECT_TRUE(window.child(-1).isNull());
    EXPECT_EQ(window.child("KLabel").attributeString("text"), QStringLiteral("a&b"));
    // The character reference yields a real line break, whereas a break typed directly into an
    // attribute is turned into a space by XML's rules.
    EXPECT_EQ(window.child("KLabel").attributeString("multi"), QStringLiteral("line1\nline2"));
    // The index counts only children of that name, from 0, so 1 asks for a second KLabel.
    EXPECT_TRUE(window.child("KLabel", 1).isNull());

    EXPECT_TRUE(window.hasAttribute("objectName"));
    EXPECT_FALSE(window.hasAttribute("missing"));
    EXPECT_EQ(window.attribute("missing"), nullptr);
    EXPECT_STREQ(window.attribute("missing", "fallback"), "fallback");
    EXPECT_EQ(window.attributeName(5), QByteArray(""));

    EXPECT_EQ(window.firstChild().nextSibling(), window.child(1));
    EXPECT_TRUE(window.child(1).nextSibling().isNull());
    EXPECT_TRUE(doc.childByPath("uitree/KMissing/KSpacer").isNull());
}

TEST(XMLNodeTest, NodesKeepTheirDocumentAlive)
{
    XMLNode kept;
    {
        XMLNode doc;
        ASSERT_TRUE(XMLNode::parse("<a><b name=\"x\"><c/></b></a>", &doc));
        kept = doc.childByPath("a/b");
    }
    // The document is gone from scope; the node still reads it.
    ASSERT_FALSE(kept.isNull());
    EXPECT_STREQ(kept.attribute("name"), "x");
    XMLNode copy = kept.firstChild();
    // Drops the second handle, so from here copy alone must keep the tree alive.
    kept = XMLNode();
    EXPECT_STREQ(copy.name(), "c");
}

TEST(XMLNodeTest, BrokenTextReportsAnErrorAndKeepsWhatWasRead)
{
    XMLNode doc;
    QString error;
    // KSpacer is still open when uitree is closed. The call fails, yet doc holds a usable node.
    EXPECT_FALSE(XMLNode::parse("<uitree><KSpacer></uitree>", &doc, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(doc.isNull());

    // The first two bytes are not valid UTF-8 but a UTF-16 byte order mark, and no complete
    // element follows them.
    EXPECT_FALSE(XMLNode::parse("\xFF\xFE<a", &doc, &error));

    // A null node answers every question without failing.
    const XMLNode null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.childCount(), 0);
    EXPECT_TRUE(null.child(0).isNull());
    EXPECT_TRUE(null.childByPath("a/b").isNull());
    EXPECT_EQ(null.attributeCount(), 0);
    // Without a fallback a missing attribute is a null pointer, while name() gives an empty string
    // that can be compared directly.
    EXPECT_EQ(null.attribute("a"), nullptr);
    EXPECT_STREQ(null.name(), "");
    EXPECT_TRUE(null.nextSibling().isNull());
}

} // namespace
