// Fuzz entry: the input as a WKT text through the tokenizer with the
// library's three filters, both trees, both writers, the re-formatter and
// the text helpers. Nothing may crash or hang, and what comes out must be
// what the trees promise: a refused text gives no nodes, a tree read from
// text holds finite numbers only, a tree written out reads back as the same
// tree, and every value compares equal to itself.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/reformat.h"
#include "geo2/wkt/wkt_object.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every bare value of a tree read from text is a finite number to its
// readers (atof of a word such as EAST gives 0).
void check_finite_values(const Hvl::geo2::wkt::wkt_object& node)
{
    for (size_t i = 0; i < node.value_count(); ++i)
        if (node.value_type(i) == Hvl::geo2::wkt::value_number)
            check(std::isfinite(node.value_as_double(i)));
    for (const auto& child : node.children())
        check_finite_values(child);
}

void check_finite_values(const Hvl::geo2::wkt::const_wkt_object_node& node)
{
    for (size_t i = 0; i < node.value_count(); ++i)
        if (node.value_token(i)->kind != Hvl::geo2::wkt::kind_string)
            check(std::isfinite(node.value_as_double(i)));
    for (const auto& child : node.children())
        check_finite_values(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Hvl::geo2::wkt;
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const token_filter& filter : {read_only_tree_filter(), mutable_tree_filter(), whitespace_filter()}) {
        tokenizer t;
        for (const token& k : t.tokenize(text, filter))
            check(k.offset + size_t(k.length) <= text.size() && k.kind >= 0 && k.kind <= kind_other);
        check(t.status() >= 0 && t.status() <= status_missing_comma);
        if (t.status() == status_too_deep)
            check(t.max_depth() == max_nesting_depth + 1);
    }

    const const_wkt_object tree(text);
    const bool refused = !refusal_reason(tree.status()).empty();
    if (refused)
        check(tree.child_count() == 0 && tree.refusal() == refusal_reason(tree.status()));
    if (!tree.refusal().empty())
        check(tree.child_count() == 0 && tree.value_count() == 0);
    check_finite_values(tree);
    const wkt_object built(text);
    wkt_object parsed;
    const bool ok = parsed.parse(text);
    if (refused)
        check(!ok && built.child_count() == 0 && !refusal_reason(tree.status()).empty());
    check_finite_values(built);

    // The comparison holds every value equal to itself, also the ones no
    // read tree keeps (beyond double's range, inf, nan): values set by hand.
    wkt_object held;
    held.set_keyword("A");
    int kept = 0;
    for (const token& k : tokenizer().tokenize(text, read_only_tree_filter()))
        if (k.kind >= kind_integer && k.kind <= kind_identifier && kept++ < 16)
            held.add_number_text(token_text(k));
    const wkt_object same(held);
    check(same.is_equal(held, true) && same.is_equal(held, false));

    const std::string compact = tree.to_wkt(false);
    tree.to_wkt(true);
    const_wkt_object copy(tree);
    check(copy.to_wkt(false) == compact);

    // What the mutable tree writes reads back as the same tree.
    const std::string written = built.to_wkt(false);
    const wkt_object reread(written);
    check(reread == built);
    check(reread.is_equal(built, true) && reread.is_equal(built, false));
    check(wkt_object(built.to_wkt(true)) == built);
    check(tree.to_wkt_object().child_count() <= tree.child_count() + tree.keyword_count());

    format_options options;
    options.multi_line = true;
    options.use_default_inline_keywords();
    const std::string reformatted = reformat_text(options, text);
    const std::string compacted = compact_wkt(text);
    if (tree.status() == status_too_deep)
        check(reformatted.empty() && compacted.empty());
    for (unsigned char c : remove_unquoted_whitespace(text))
        check(c < 128);
    wkt_text_key(text);
    return 0;
}
