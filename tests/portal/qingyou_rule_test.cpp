// The second sample portal's shipped rule against the portal itself: its XPath fields, evaluated with
// libxml2 as the rule format describes, find the source panels, their names and episodes and the menu
// titles on the pages the portal serves; its host is where velmora-portal serves the portal; and the
// build tree holds the same file.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <toml++/toml.h>

#include "http/WebRequest.h"
#include "sample-portal/QingyouPortal.h"

namespace velmora::portal {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string sourceRule() {
    return readFile(std::string(VELMORA_SOURCE_ROOT) + "/data/portals/qingyou.toml");
}

std::string page(const std::string& address) {
    Text message;
    ByteBuffer bytes;
    http::webRequest({.address = address, .message = &message, .responseBytes = &bytes});
    EXPECT_EQ(message.substr(0, 3), "200") << address;
    return {bytes.begin(), bytes.end()};
}

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextDeleter {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// An HTML parse and XPath evaluation over it, each result as the format reads it: a node-set's string
// values, or one string.
class Html {
public:
    explicit Html(const std::string& text)
        : doc_(htmlReadMemory(
              text.data(), static_cast<int>(text.size()), "page.html", "utf-8",
              HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING)),
          context_(xmlXPathNewContext(doc_.get())) {}

    std::vector<xmlNode*> nodes(const std::string& expression, xmlNode* scope = nullptr) {
        std::vector<xmlNode*> out;
        const auto result = evaluate(expression, scope);
        if (result && result->type == XPATH_NODESET && result->nodesetval != nullptr) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                out.push_back(result->nodesetval->nodeTab[i]);
            }
        }
        return out;
    }

    std::vector<std::string> values(const std::string& expression, xmlNode* scope = nullptr) {
        std::vector<std::string> out;
        const auto result = evaluate(expression, scope);
        if (result && result->type == XPATH_NODESET) {
            for (xmlNode* node : nodes(expression, scope)) {
                xmlChar* content = xmlNodeGetContent(node);
                out.emplace_back(content != nullptr ? reinterpret_cast<const char*>(content) : "");
                xmlFree(content);
            }
        } else if (result) {
            xmlChar* text = xmlXPathCastToString(result.get());
            out.emplace_back(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
        return out;
    }

private:
    std::unique_ptr<xmlXPathObject, ObjectDeleter> evaluate(const std::string& expression, xmlNode* scope) {
        context_->node = scope != nullptr ? scope : xmlDocGetRootElement(doc_.get());
        return std::unique_ptr<xmlXPathObject, ObjectDeleter>(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context_.get()));
    }

    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    std::unique_ptr<xmlXPathContext, ContextDeleter> context_;
};

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string xpathOf(toml::node_view<toml::node> field) {
    const auto* expression = field["xpath"].as_string();
    EXPECT_NE(expression, nullptr);
    return expression != nullptr ? expression->get() : std::string();
}

class QingyouRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(portal_.listening());
        try {
            rule_ = toml::parse(sourceRule(), std::string_view("qingyou.toml"));
        } catch (const toml::parse_error& error) {
            FAIL() << error;
        }
    }

    QingyouPortal portal_;
    toml::table rule_;
};

TEST_F(QingyouRuleTest, NamesThePortalWhereVelmoraPortalServesIt) {
    EXPECT_EQ(rule_["format"].value<int64_t>(), 1);
    EXPECT_EQ(rule_["portal"]["id"].value<std::string>(), "qingyou");
    EXPECT_EQ(rule_["portal"]["name"].value<std::string>(), "青柚影视");
    // velmora-portal's default port, 28380, plus the seven lines and one.
    EXPECT_EQ(rule_["hosts"]["site"].value<std::string>(), "127.0.0.1:28388");
    EXPECT_EQ(rule_["search"]["url"].value<std::string>(), "http://{site}/api/search?wd={title}");
}

// The first layout's fields on 长河夜渡's page: three groups, their names, and the episodes of each,
// labelled and linked by path; the menu's field on the home page: every title once, in order.
TEST_F(QingyouRuleTest, ItsFieldsFindTheSourcesEpisodesAndMenuTitles) {
    const auto layout = rule_["episodes"]["layouts"][0];
    Html detail(page(portal_.baseUrl() + "/detail/changhe.html"));
    const auto groups = detail.nodes(xpathOf(layout["groups"]));
    ASSERT_EQ(groups.size(), 3U);
    const std::vector<std::string> names = {"极速云", "高清源", "备用源"};
    const std::size_t counts[] = {20, 20, 15};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(g);
        const auto label = detail.values(xpathOf(layout["group_label"]), groups[g]);
        ASSERT_EQ(label.size(), 1U);
        EXPECT_EQ(trimmed(label[0]), names[g]);
        const auto items = detail.nodes(xpathOf(layout["items"]), groups[g]);
        ASSERT_EQ(items.size(), counts[g]);
        EXPECT_EQ(detail.values(xpathOf(layout["label"]), items.back()),
                  std::vector<std::string>{"第" + std::to_string(counts[g]) + "集"});
        EXPECT_EQ(detail.values(xpathOf(layout["address"]), items.back()),
                  std::vector<std::string>{"/play/changhe/" + std::to_string(g + 1) + "/" +
                                           std::to_string(counts[g]) + ".html"});
    }
    // The fallback layout sees every link of the page at once.
    Html fallback(page(portal_.baseUrl() + "/detail/changhe.html"));
    EXPECT_EQ(fallback.nodes(xpathOf(rule_["episodes"]["layouts"][1]["items"])).size(), 55U);

    Html home(page(portal_.baseUrl() + "/"));
    std::vector<std::string> titles;
    for (const std::string& title : home.values(xpathOf(rule_["menu"]["lists"][0]["titles"]))) {
        titles.push_back(trimmed(title));
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"雪原追光", "雪原追光 第二季", "星砂旅人", "星砂旅人 剧场版：浮空岛",
                                        "长河夜渡", "风铃与少年", "灯火人间", "夏日 & 猫"}));
}

TEST(QingyouRuleCopyTest, TheBuildTreeHoldsTheSameRule) {
    const std::string copy = readFile(std::string(VELMORA_BUILD_ROOT) + "/data/portals/qingyou.toml");
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, sourceRule());
}

}  // namespace
}  // namespace velmora::portal
