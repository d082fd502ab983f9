// Real WKT 1 texts written by PROJ's projinfo (tests/data/make_corpus.py),
// and the re-formatter's layouts.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/reformat.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Hvl::geo2::wkt;

namespace {

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct corpus_text {
    std::string file;
    std::string text;
};

std::vector<corpus_text> corpus()
{
    const std::filesystem::path folder = std::filesystem::path(HVL_TEST_DATA_DIR) / "corpus";
    std::vector<corpus_text> texts;
    std::ifstream manifest(folder / "MANIFEST");
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto blank = line.find(' ');
        // projinfo read each text without its white space as the same CRS.
        EXPECT_EQ(line.substr(blank + 1), "same") << line;
        std::string text = read_file(folder / line.substr(0, blank));
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        texts.push_back({line.substr(0, blank), text});
    }
    return texts;
}

// What make_corpus.py gave projinfo: white space outside double quotes dropped.
std::string strip_unquoted(const std::string& text)
{
    std::string out;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (quoted || !(c == ' ' || c == '\n' || c == '\t' || c == '\r'))
            out.push_back(c);
    }
    return out;
}

TEST(WktCorpus, BothTreesReadAndWriteEveryText)
{
    const auto texts = corpus();
    ASSERT_GE(texts.size(), 150u);
    size_t towgs84 = 0;
    for (const auto& c : texts) {
        const const_wkt_object tree(c.text);
        ASSERT_EQ(tree.status(), status_ok) << c.file;
        ASSERT_GE(tree.child_count(), 1u) << c.file; // ESRI writes a compound CRS as two nodes
        wkt_object m;
        ASSERT_TRUE(m.parse(c.text)) << c.file;
        const std::string compact = compact_wkt(c.text);
        EXPECT_EQ(compact, strip_unquoted(c.text)) << c.file;
        EXPECT_EQ(tree.to_wkt(false), compact) << c.file;
        EXPECT_EQ(m.to_wkt(false), compact) << c.file;
        EXPECT_EQ(wkt_object(m.to_wkt(false)), m) << c.file;
        EXPECT_EQ(tree.to_wkt_object(), m) << c.file;
        EXPECT_TRUE(m.is_equal(wkt_object(m.to_wkt(true)), true)) << c.file;
        // projinfo's own indented layout is the trees' layout.
        if (c.file.find(".gdal.") != std::string::npos) {
            EXPECT_EQ(tree.to_wkt(true), c.text) << c.file;
            EXPECT_EQ(m.to_wkt(true), c.text) << c.file;
        }
        towgs84 += m.count_keyword("TOWGS84") ? 1 : 0;
    }
    EXPECT_GE(towgs84, 30u);
}

TEST(WktLayout, ReformatOptions)
{
    const std::string text = "PROJCS[\"x\",GEOGCS[\"g\",UNIT[\"degree\",0.017]],unit[\"metre\",1]]";
    format_options one_line;
    one_line.space_after_comma = true;
    one_line.space_before_comma = true;
    one_line.bracket_style = 2;
    EXPECT_EQ(reformat_text(one_line, text),
              "PROJCS(\"x\" , GEOGCS(\"g\" , UNIT(\"degree\" , 0.017)) , unit(\"metre\" , 1))");
    one_line.bracket_style = 1;
    EXPECT_EQ(reformat_text(one_line, "A(1,B(2))"), "A[1 , B[2]]");
    one_line.bracket_style = 0;
    EXPECT_EQ(reformat_text(one_line, "A(1,B[2])"), "A(1 , B[2])");

    format_options full;
    full.multi_line = true;
    full.width = 2;
    full.use_default_inline_keywords();
    EXPECT_EQ(reformat_text(full, text), "PROJCS[\n"
                                         "  \"x\",\n"
                                         "  GEOGCS[\n"
                                         "    \"g\",\n"
                                         "    UNIT[\"degree\",0.017]],\n"
                                         "  unit[\"metre\",1]]");
    full.set_inline_keywords({"Unit"});
    EXPECT_EQ(full.inline_keywords, std::vector<std::string>{"unit"});
    EXPECT_EQ(reformat_text(full, text).find("unit[\"metre\",1]]") != std::string::npos, true);

    format_options keywords = format_options::indented();
    keywords.use_default_inline_keywords();
    EXPECT_EQ(reformat_text(keywords, "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2,AUTHORITY[\"E\",\"1\"]]]]"),
              "GEOGCS[\"g\",\n    DATUM[\"d\",\n        SPHEROID[\"s\",1,2,AUTHORITY[\"E\",\"1\"]]]]");

    format_options breaks;
    breaks.multi_line = true;
    breaks.keywords_only = true;
    breaks.break_before_open = true;
    breaks.break_before_close = true;
    EXPECT_EQ(reformat_text(breaks, "A[1,B[2]]"), "A\n[1,\n    B\n    [2\n    ]\n]");
}

TEST(WktLayout, CompactAndWhitespaceRemoval)
{
    EXPECT_EQ(compact_wkt("GEOGCS [ \"WGS 84\" ,\n\tUNIT [\"degree\" , 1 ] ]"), "GEOGCS[\"WGS 84\",UNIT[\"degree\",1]]");
    // A single quote inside double quotes opens nothing.
    EXPECT_EQ(remove_unquoted_whitespace(" A [ 'x y' , \"p 'q r\" , s ]\t\n"), "A['x y',\"p 'q r\",s]");
    EXPECT_EQ(remove_unquoted_whitespace("\"a \xC2\xB0 b\" \xEF\xBB\xBF" "c"), "\"a  b\"c");
    const std::vector<token> tokens = {open_bracket_token(), comma_token(), close_bracket_token()};
    EXPECT_EQ(tokens_to_text(tokens), "[,]");
}

TEST(WktLayout, DeepIndentationStaysBounded)
{
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "A[";
        return text + std::string(size_t(levels), ']');
    };
    // The deepest text the readers take: each line indented by its level.
    const std::string text = nested(max_nesting_depth);
    const std::string out = reformat_text(format_options::indented(), text);
    EXPECT_LE(out.size(), text.size() + size_t(max_nesting_depth) * (4u * max_nesting_depth + 1));
    EXPECT_EQ(compact_wkt(out), text);
    // Deeper ones are refused, as the trees refuse them.
    for (int levels : {max_nesting_depth + 1, 20000}) {
        EXPECT_EQ(reformat_text(format_options::indented(), nested(levels)), "");
        EXPECT_EQ(compact_wkt(nested(levels)), "");
    }
}

} // namespace
