/*
 * Turns a WKT text into a CRS entry with its parsed tree, EPSG identification, unit factors, prime
 * meridian and coordinate manager. SetUp works in a fixed order: metadata is split off, the tree
 * is tidied, the registry identifies it, values are derived, and the manager is built last. The
 * queries for units, transformations and equality read that tree and those codes. Registry access
 * takes a recursive mutex, which SetUp holds from before the identification to its end while its
 * helpers lock it again. The handle wraps an entry that may be absent; its texts are then empty.
 */
#include "geo2/manager/crs_entry.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_parameters.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/objects/unit_base.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>

namespace Hvl::geo2 {

namespace {

using unit::traits::degrees_per_radian;

using registry_lock = std::lock_guard<std::recursive_mutex>;

// The first ten codes, then the 72 of the longer list (4617, 4258 and 4269
// stand in both).
constexpr std::array<int32_t, 82> wgs84_equivalent_codes = {
    4326, 4269, 4258, 6318, 4759, 6783, 6322, 6325, 4140, 4617, 4130, 4176, 4764, 4172, 4190, 4694, 5340,
    4667, 4283, 4762, 5264, 5354, 5246, 4617, 4558, 4640, 5489, 6135, 5360, 4686, 4046, 5365, 4761, 5393,
    4180, 4258, 5593, 4173, 4151, 4171, 4624, 4747, 4659, 5324, 4755, 3889, 4670, 6706, 4758, 4612, 4737,
    4166, 4674, 4661, 4669, 4702, 4470, 4483, 6365, 4023, 4749, 4167, 4269, 5371, 5546, 5373, 4763, 5013,
    4627, 4075, 4765, 4148, 4170, 4081, 4463, 4619, 3824, 5252, 5381, 4189, 4055, 4163};

// Walks the whole tree and fills a GEOGCS name that is present but empty; a GEOGCS without values
// is left alone. SetUp runs it before the identification, which therefore sees the filled name.
void name_unknown_geographic(wkt::wkt_object& node)
{
    if (node.keyword() == "GEOGCS" && node.value_count() > 0 && node.name().empty())
        node.set_text_value(0, "Unknown Geographic");
    for (size_t i = 0; i < node.child_count(); ++i)
        name_unknown_geographic(*node.child(i));
}

// A TRANSFORM whose CRS children do not make a pair between two CRSs.
bool names_no_crs_pair(const wkt::wkt_object& transform)
{
    std::vector<const wkt::wkt_object*> crs;
    for (const wkt::wkt_object& c : transform.children())
        if (c.keyword() == "GEOGCS" || c.keyword() == "VERT_CS" || c.keyword() == "PROJCS" ||
            c.keyword() == "COMPD_CS")
            crs.push_back(&c);
    // Without a CRS child the TRANSFORM is not judged and stays. One CRS alone, or two of the same
    // name, make no pair; children after the second are not compared.
    if (crs.empty())
        return false;
    if (crs.size() == 1)
        return true;
    return crs[0]->name() == crs[1]->name();
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

const wkt::wkt_object* find_in(const wkt::wkt_object* tree, const char* keyword)
{
    return tree ? tree->find(keyword) : nullptr;
}

// The registry's WKT text of the CRS code; empty without a registry.
std::string epsg_crs_text(predefined::guarded_registry registry, int64_t code)
{
    if (!registry)
        return {};
    // This lock relies on the mutex being recursive: SetUp gets here through ReparseFromEpsg with
    // the lock already held.
    const registry_lock lock(*registry.mutex);
    return registry.registry->crs_wkt(code, false, 0, nullptr);
}

} // namespace

bool IsWgs84EquivalentCode(int64_t code)
{
    // The list is 32 bits wide, so a code with a high bit set is refused before the cast;
    // 4294971622 would otherwise pass as 4326. Negative codes are refused here as well.
    if ((static_cast<uint64_t>(code) >> 32) != 0)
        return false;
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(code));
    return std::find(wgs84_equivalent_codes.begin(), wgs84_equivalent_codes.end(), low) !=
           wgs84_equivalent_codes.end();
}

CrsEntry::CrsEntry(predefined::guarded_registry guarded, const std::string& text) : registry(guarded)
{
    SetUp(text);
}

CrsEntry::CrsEntry(predefined::guarded_registry guarded, const std::string& text, wkt::wkt_object tree)
    : registry(guarded)
{
    SetUp(text, std::move(tree));
}

CrsEntry::CrsEntry(const CrsEntry& other) : registry(other.registry) { CopyFrom(other); }

CrsEntry& CrsEntry::operator=(const CrsEntry& other)
{
    if (this != &other) {
        Reset();
        registry = other.registry;
        CopyFrom(other);
    }
    return *this;
}

CrsEntry::~CrsEntry() = default;

// Duplicates the owned objects, the manager included, but not the registry, which both callers set
// themselves. A new field has to be added here and in Reset.
void CrsEntry::CopyFrom(const CrsEntry& other)
{
    id = other.id;
    epsg_code = other.epsg_code;
    identification = other.identification ? std::make_unique<epsg_crs_codes>(*other.identification) : nullptr;
    wkt = other.wkt ? std::make_unique<wkt::wkt_object>(*other.wkt) : nullptr;
    metadata = other.metadata ? std::make_unique<wkt::wkt_object>(*other.metadata) : nullptr;
    horizontal_unit_factor = other.horizontal_unit_factor;
    vertical_unit_factor = other.vertical_unit_factor;
    prime_meridian = other.prime_meridian;
    ok = other.ok;
    engineering = other.engineering;
    compound = other.compound;
    projected = other.projected;
    has_vdatum_unit = other.has_vdatum_unit;
    has_transformation = other.has_transformation;
    message = other.message;
    manager = other.manager ? std::make_unique<coordinate_manager>(*other.manager) : nullptr;
    vdatum_unit_code_ = other.vdatum_unit_code_;
}

// The registry is kept, because SetUp calls this first and then works with it. The unit factors go
// back to 1.0, so they stay neutral if SetUp ends early.
void CrsEntry::Reset()
{
    id = 0;
    epsg_code = 0;
    identification.reset();
    wkt.reset();
    metadata.reset();
    horizontal_unit_factor = 1.0;
    vertical_unit_factor = 1.0;
    prime_meridian = 0.0;
    ok = engineering = compound = projected = has_vdatum_unit = has_transformation = false;
    message.clear();
    manager.reset();
    vdatum_unit_code_ = 0;
}

// Empty text counts as a usable entry: ok is true, though no manager is built and the tree stays
// empty. identification must be allocated before the call. The id and the CRS codes are 1, the
// units 9001, the metre.
void CrsEntry::MakeEmptyEntry()
{
    id = 1;
    identification->geographic = 1;
    identification->projected = 1;
    identification->horizontal_unit = 9001;
    identification->vertical_unit = 9001;
    identification->horizontal_identified = true;
    identification->valid = true;
    ok = true;
    projected = true;
}

// Replaces the content of the tree, so node pointers taken from it before can no longer be used,
// and a VDATUM or TRANSFORM of the input is gone. wkt must already exist.
void CrsEntry::ReparseFromEpsg(int64_t code)
{
    const std::string text = epsg_crs_text(registry, code);
    wkt->clear();
    wkt->parse(text);
}

bool CrsEntry::SetUp(const std::string& text)
{
    return SetUp(text, text.empty() ? wkt::wkt_object() : wkt::wkt_object(text));
}

// The result is that of InitCoordinateManager, with two kinds of early end: empty text succeeds,
// while an unreadable text or a missing registry fails with a message.
bool CrsEntry::SetUp(const std::string& text, wkt::wkt_object parsed)
{
    Reset();
    identification = std::make_unique<epsg_crs_codes>();
    wkt = std::make_unique<wkt::wkt_object>();
    if (text.empty()) {
        MakeEmptyEntry();
        return true;
    }

    wkt::wkt_object trailing;
    // Metadata leaves the tree here, so neither the identification nor the later comparisons see
    // it.
    if (wkt::take_metadata(parsed, trailing))
        metadata = std::make_unique<wkt::wkt_object>(std::move(trailing));
    if (parsed.keyword().empty() && parsed.value_count() == 0 && parsed.child_count() == 0) {
        message = "The WKT string is not valid.";
        return false;
    }
    *wkt = std::move(parsed);

    if (!registry) {
        message = "The EPSG registry is not available.";
        return false;
    }
    const registry_lock lock(*registry.mutex);
    epsg_registry& epsg = *registry.registry;

    // Read before ReparseFromEpsg can replace the tree, which would lose the input's VDATUM.
    if (const wkt::wkt_object* vdatum = wkt->find("VDATUM")) {
        vdatum_unit_code_ = epsg.unit_code_of_wkt(vdatum);
        has_vdatum_unit = vdatum_unit_code_ != 0;
    }
    name_unknown_geographic(*wkt);

    const std::string name = Name();
    if (name == "HP_Assumed_UTM")
        ReparseFromEpsg(3395);
    else if (name == "HG_Assumed_Geographic")
        ReparseFromEpsg(4326);

    // Has to come first: the datum shifts and TRANSFORMs it removes must not be there when
    // identify_crs reads the tree.
    CleanUpForIdentification();
    epsg.identify_crs(wkt.get(), *identification);

    const int64_t hepsg = HepsgCode();
    // The identification finds a GEOCCS's code but counts only GEOGCS and
    // PROJCS as horizontal: the geocentric code is the entry's own.
    const int64_t geocentric = IsGeocentric() && hepsg == 0 ? identification->geocentric : 0;
    if (geocentric != 0) {
        projected = false;
        epsg_code = geocentric;
        id = static_cast<uint64_t>(geocentric);
    } else if (identification->valid && hepsg == 0) {
        compound = identification->compound != 0;
        if (identification->projected != 0)
            projected = true;
        else if (identification->geographic != 0)
            projected = false;
        const int64_t effective = EffectiveEpsgCode();
        // An entry for 4326 takes the registry's text, whatever the wording of the input. With a
        // VDATUM unit the input tree is kept, because reparsing would drop the VDATUM.
        if (effective == 4326 && vdatum_unit_code_ == 0)
            ReparseFromEpsg(4326);
        epsg_code = effective;
        // Packs the code and the VDATUM unit into one number: 4326 with unit 9001 gives 4326 +
        // 65536 * 9001 = 589893862. Without a VDATUM unit the id is the code itself.
        id = static_cast<uint64_t>(effective) + 65536u * static_cast<uint64_t>(vdatum_unit_code_);
    } else {
        // Not identified, or carrying a HEPSG code: the tree itself tells the kind, id stays 0,
        // and epsg_code is the HEPSG code, or 0 if there is none.
        const wkt::wkt_object* crs = CrsNode();
        if (crs && crs->find("COMPD_CS"))
            compound = true;
        if (crs && crs->find("PROJCS"))
            projected = true;
        epsg_code = hepsg;
    }

    // The derived values need the tree in its final form and projected already set, since
    // HorizontalUnit chooses its node by it.
    prime_meridian = PrimeMeridianOfTree();
    const unit_of_measure horizontal = HorizontalUnit();
    horizontal_unit_factor = horizontal.factor();
    // The VDATUM's unit wins. It starts as the horizontal unit, which remains if the registry does
    // not fill it in. A geocentric CRS has one unit for all three axes.
    if (vdatum_unit_code_ != 0) {
        unit_of_measure vertical = horizontal;
        epsg.unit_by_code(vdatum_unit_code_, vertical);
        vertical_unit_factor = vertical.factor();
    } else if (IsGeocentric()) {
        vertical_unit_factor = horizontal_unit_factor;
    } else {
        vertical_unit_factor = VerticalUnit().factor();
    }
    has_transformation = !TransformationsText().empty();
    engineering = EngineeringModelNode() != nullptr;
    // With an engineering model the entry is more than the plain CRS of its code, so it gives up
    // the id that stands for that CRS; epsg_code stays.
    if (engineering && EffectiveEpsgCode() != 0)
        id = 0;

    ok = InitCoordinateManager(true);
    if (!ok)
        id = 0;
    return ok;
}

bool CrsEntry::SetUpFromEpsg(int64_t code)
{
    const std::string text = epsg_crs_text(registry, code);
    if (!text.empty())
        return SetUp(text);
    // A code the dataset does not hold is no CRS, not the empty one.
    Reset();
    // Allocated although the entry failed, as SetUp does, so that code reading wkt and
    // identification finds objects there.
    identification = std::make_unique<epsg_crs_codes>();
    wkt = std::make_unique<wkt::wkt_object>();
    message = "EPSG code " + std::to_string(code) + " is not a coordinate reference system of the dataset.";
    return false;
}

void CrsEntry::CleanUpForIdentification()
{
    if (!wkt || wkt->child_count() == 0)
        return;
    wkt::wkt_object* crs = wkt->child(0);
    const std::string name = crs->name();
    if (starts_with(name, "HG_") || starts_with(name, "HP_") || starts_with(name, "HC_"))
        wkt::remove_first_node(*crs, "TOWGS84");
    // Runs backwards because a removal shifts the later children down. The test comes before the
    // decrement: with 3 children the body sees 2 and 1 but not 0, the CRS node.
    for (size_t i = wkt->child_count(); i-- > 1;)
        if (wkt->child(i)->keyword() == "TRANSFORM" && names_no_crs_pair(*wkt->child(i)))
            wkt->remove_child_at(i);
}

// Builds into a fresh manager and swaps it in only on success. After a failure drop decides: true
// removes the old manager, as SetUp needs, false keeps it, as for AttachTransformation. A
// std::exception from the builder becomes a message and the result false.
bool CrsEntry::InitCoordinateManager(bool drop)
{
    auto fresh = std::make_unique<coordinate_manager>();
    wkt::object_builder builder;
    bool result = false;
    try {
        if (wkt && builder.build_coordinate_manager(*wkt, *fresh, true))
            result = fresh->initialized();
        else
            message = "Initialization Error: " + builder.message_text();
    } catch (const std::exception& e) {
        // A grid the definition names that cannot be read.
        message = "Initialization Error: " + builder.message_text() + e.what();
        result = false;
    }
    if (result)
        manager = std::move(fresh);
    else if (drop)
        manager.reset();
    return result;
}

bool CrsEntry::AttachTransformation(const std::string& text)
{
    // Nothing to attach to without a CRS node.
    if (!wkt || wkt->child_count() == 0)
        return false;
    // Whatever follows the CRS node goes, and then the TOWGS84 inside it, so that the old
    // transformation does not stay beside the new one.
    while (wkt->child_count() > 1)
        wkt->remove_child_at(1);
    wkt::remove_first_node(*wkt, "TOWGS84");
    if (text.empty()) {
        has_transformation = false;
        // The manager was built with the removed transformation: without a
        // rebuild it would go on converting through it.
        return InitCoordinateManager(false);
    }
    // The text may hold several nodes. They are added as siblings of the CRS node, where
    // TransformationsText and DatumTransformationNode look for them.
    const wkt::wkt_object parsed(text);
    for (const wkt::wkt_object& node : parsed.children())
        wkt->add_child(node);
    has_transformation = true;
    return InitCoordinateManager(false);
}

std::string CrsEntry::Name() const
{
    const wkt::wkt_object* crs = CrsNode();
    return crs ? crs->name() : std::string();
}

// Changes the name in the tree only; the manager is not rebuilt. An empty new name is refused.
bool CrsEntry::Rename(const std::string& new_name)
{
    if (!wkt || new_name.empty())
        return false;
    return wkt::rename_tree(wkt.get(), {{Name(), new_name}});
}

std::string CrsEntry::WktText() const { return wkt ? wkt->to_wkt(false) : std::string(); }

std::string CrsEntry::GeographicBaseText() const
{
    const wkt::wkt_object* geogcs = find_in(wkt.get(), "GEOGCS");
    std::string text = geogcs ? geogcs->to_wkt(false) : std::string();
    const std::string transformations = TransformationsText();
    if (!transformations.empty())
        text += "," + transformations;
    return text;
}

// Joins the top-level TRANSFORM nodes with commas. A TOWGS84 sits inside the CRS node and is not
// included, so SetUp does not count it for has_transformation.
std::string CrsEntry::TransformationsText() const
{
    std::string text;
    if (!wkt)
        return text;
    for (const wkt::wkt_object& node : wkt->children())
        if (node.keyword() == "TRANSFORM") {
            if (!text.empty())
                text += ",";
            text += node.to_wkt(false);
        }
    return text;
}

// An EPSG AUTHORITY takes precedence: with one present the result is 0, even if a HEPSG one stands
// beside it.
int64_t CrsEntry::HepsgCode() const
{
    const wkt::wkt_object* crs = CrsNode();
    if (!crs || crs->find_child("AUTHORITY", "EPSG"))
        return 0;
    const wkt::wkt_object* hepsg = crs->find_child("AUTHORITY", "HEPSG");
    return hepsg ? hepsg->value_as_int(1) : 0;
}

// The widest definition wins. For compound 7415 with projected 28992 the result is 7415, where
// HorizontalEpsgCode gives 28992.
int64_t EffectiveEpsgCode(const epsg_crs_codes& codes)
{
    if (!codes.valid)
        return 0;
    if (codes.compound != 0)
        return codes.compound;
    if (codes.projected != 0)
        return codes.projected;
    return codes.geographic;
}

// Passes over the compound code and does not test valid, so a caller has to check the
// identification itself, as CrsWkt does.
int64_t HorizontalEpsgCode(const epsg_crs_codes& codes)
{
    return codes.projected != 0 ? codes.projected : codes.geographic;
}

int64_t CrsEntry::EffectiveEpsgCode() const
{
    if (!identification)
        return 0;
    // The identification names a geocentric CRS by its geographic 3D twin,
    // whose coordinates are others.
    if (IsGeocentric() && identification->geocentric != 0)
        return identification->geocentric;
    return Hvl::geo2::EffectiveEpsgCode(*identification);
}

bool CrsEntry::IsGeocentric() const
{
    const wkt::wkt_object* crs = CrsNode();
    return crs && crs->keyword() == "GEOCCS";
}

bool CrsEntry::HasWgs84EquivalentBase() const
{
    return identification && identification->valid && IsWgs84EquivalentCode(EffectiveEpsgCode());
}

// Tries three sources until the unit has a name: the given code, the code the registry recognises
// in the node, and the node's own name and factor. An empty name means unresolved, and
// VerticalUnit tests for it.
unit_of_measure CrsEntry::ResolveUnit(int64_t code, const wkt::wkt_object* node) const
{
    unit_of_measure unit(1.0, 0);
    if (registry) {
        const registry_lock lock(*registry.mutex);
        if (code != 0)
            registry.registry->unit_by_code(code, unit);
        if (unit.name().empty() && node) {
            const int64_t node_code = registry.registry->unit_code_of_wkt(node);
            if (node_code != 0)
                registry.registry->unit_by_code(node_code, unit);
        }
    }
    if (unit.name().empty() && node) {
        const std::string name = node->value(0);
        double factor = node->value_as_double(1);
        if (!name.empty() && factor != 0.0) {
            // A factor of this magnitude or below is replaced with 1.0. Zero was ruled out before
            // and leaves the unit unresolved.
            if (std::fabs(factor) <= 1.5696105811844188e-11)
                factor = 1.0;
            unit = unit_of_measure(factor, 0);
            unit.set_name(name);
            unit.set_alias(std::string());
        }
    }
    if (unit.name() == "metre")
        unit.set_name("meter");
    return unit;
}

unit_of_measure CrsEntry::HorizontalUnit() const
{
    if (!wkt || !identification)
        return unit_of_measure(1.0, 0);
    // X, Y and Z are in the GEOCCS's unit, not its datum's angles.
    if (IsGeocentric())
        return ResolveUnit(0, CrsNode()->find_child("UNIT"));
    const int64_t code = identification->horizontal_unit;
    const wkt::wkt_object* node = nullptr;
    if (code == 0) {
        if (projected) {
            // Takes the PROJCS's direct child: its GEOGCS has an angular UNIT of its own, which a
            // search in depth could return instead.
            const wkt::wkt_object* projcs = wkt->find("PROJCS");
            node = projcs ? projcs->find_child("UNIT") : nullptr;
        } else {
            node = find_in(wkt->find("GEOGCS"), "UNIT");
        }
    }
    return ResolveUnit(code, node);
}

unit_of_measure CrsEntry::VerticalUnit() const
{
    if (!wkt || !identification)
        return unit_of_measure(1.0, 0);
    const int64_t code = identification->vertical_unit;
    const wkt::wkt_object* node = nullptr;
    if (code == 0) {
        if (const wkt::wkt_object* vert_cs = wkt->find("VERT_CS"))
            node = vert_cs->find("UNIT");
        else
            node = find_in(wkt->find("VERT_DATUM"), "UNIT");
    }
    unit_of_measure unit = ResolveUnit(code, node);
    // A projected CRS without a vertical unit borrows its horizontal one. For a geographic CRS
    // that would be an angle, so the nameless unit is returned as it is.
    if (unit.name().empty() && projected)
        return HorizontalUnit();
    return unit;
}

// A TRANSFORM takes precedence over a TOWGS84, and the last TRANSFORM over earlier ones. single
// turns false when a second one is met: a TOWGS84 and one TRANSFORM return the TRANSFORM with
// single false. A CRS equivalent to WGS 84 gives null with single true.
const wkt::wkt_object* CrsEntry::DatumTransformationNode(bool& single) const
{
    single = true;
    if (!wkt || HasWgs84EquivalentBase())
        return nullptr;
    const wkt::wkt_object* towgs84 = nullptr;
    const wkt::wkt_object* transform = nullptr;
    bool found = false;
    for (size_t i = 0; i < wkt->child_count(); ++i) {
        const wkt::wkt_object* node = wkt->child(i);
        if (i == 0) {
            towgs84 = node->find("TOWGS84");
            found = towgs84 != nullptr;
        } else if (node->keyword() == "TRANSFORM") {
            if (found)
                single = false;
            transform = node;
            found = true;
        }
    }
    return transform ? transform : towgs84;
}

const wkt::wkt_object* CrsEntry::CrsNode() const { return wkt ? wkt->child(0) : nullptr; }

wkt::wkt_object* CrsEntry::CrsNode() { return wkt ? wkt->child(0) : nullptr; }

const wkt::wkt_object* CrsEntry::Find(const std::string& keyword) const { return find_in(wkt.get(), keyword.c_str()); }

const wkt::wkt_object* CrsEntry::EngineeringModelNode() const
{
    if (!wkt)
        return nullptr;
    for (const wkt::wkt_object& node : wkt->children())
        if (node.keyword() == "PARAM_MT" && node.has_value("engineering"))
            return &node;
    return nullptr;
}

// Differences in metadata do not count, because SetUp has moved it out of the tree.
bool CrsEntry::SameDefinition(const CrsEntry& other) const
{
    return wkt && other.wkt && wkt->is_equal(*other.wkt, false);
}

namespace {
// Two missing nodes count as equal, one missing node as a difference; two CRSs without a VERT_CS
// therefore agree vertically.
bool same_nodes(const wkt::wkt_object* a, const wkt::wkt_object* b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return a->is_equal(*b, false);
}
} // namespace

// Each side looks for the node of its own kind. A vertical part or a TRANSFORM lies outside that
// node and does not affect the result.
bool CrsEntry::SameHorizontalDefinition(const CrsEntry& other) const
{
    const char* mine = projected ? "PROJCS" : "GEOGCS";
    const char* theirs = other.projected ? "PROJCS" : "GEOGCS";
    return same_nodes(find_in(wkt.get(), mine), find_in(other.wkt.get(), theirs));
}

bool CrsEntry::SameVerticalDefinition(const CrsEntry& other) const
{
    return same_nodes(find_in(wkt.get(), "VERT_CS"), find_in(other.wkt.get(), "VERT_CS"));
}

// An empty tree, by the same test that SetUp uses for unreadable text, clears the metadata;
// otherwise a copy is stored.
void CrsEntry::SetMetadata(const wkt::wkt_object& tree)
{
    if (tree.keyword().empty() && tree.value_count() == 0 && tree.child_count() == 0)
        metadata.reset();
    else
        metadata = std::make_unique<wkt::wkt_object>(tree);
}

double PrimeMeridianDegreesOfTree(predefined::guarded_registry registry, const wkt::wkt_object* tree)
{
    const wkt::wkt_object* geogcs = find_in(tree, "GEOGCS");
    const wkt::wkt_object* primem = geogcs ? geogcs->find_child("PRIMEM") : nullptr;
    if (!primem)
        return 0.0;
    // The registry's value where the text's is it rounded (ESRI's Paris,
    // 2.33722917); a text that gives another value (PROJ's Madrid, -3.687375,
    // where the dataset's is -3.68793889) holds its own, as its manager does.
    const double given = primem->value_as_double(1);
    if (registry) {
        const registry_lock lock(*registry.mutex);
        datum_meridian meridian;
        // The longitude is converted from radians before it is compared. The two Madrid values
        // above differ by 0.00056389 degrees, far more than 1e-6, so there the text's own value is
        // returned.
        if (registry.registry->prime_meridian_by_code(wkt::authority_code(primem), primem->name(), meridian) &&
            std::fabs(meridian.longitude() * degrees_per_radian - given) < 1e-6)
            return meridian.longitude() * degrees_per_radian;
    }
    return given;
}

double CrsEntry::PrimeMeridianOfTree() const { return PrimeMeridianDegreesOfTree(registry, wkt.get()); }

// ---- the handle ----------------------------------------------------------------

namespace {
std::string node_text(const wkt::wkt_object* node) { return node ? node->to_wkt(false) : std::string(); }
} // namespace

std::string CrsHandle::Name() const { return entry_ ? entry_->Name() : std::string(); }

std::string CrsHandle::WktText() const { return entry_ ? entry_->WktText() : std::string(); }

std::string CrsHandle::CrsNodeText() const { return entry_ ? node_text(entry_->CrsNode()) : std::string(); }

// Puts the text together from chosen parts, so other top-level nodes, such as the PARAM_MT of an
// engineering model, are left out.
std::string CrsHandle::FullWktText(bool with_vdatum) const
{
    if (!entry_)
        return {};
    std::string text = node_text(entry_->CrsNode());
    if (with_vdatum)
        text += node_text(entry_->Find("VDATUM"));
    const std::string transformations = entry_->TransformationsText();
    if (!transformations.empty())
        text += "," + transformations;
    return text;
}

std::string CrsHandle::TransformationsText() const { return entry_ ? entry_->TransformationsText() : std::string(); }

std::string CrsHandle::VdatumName() const
{
    const wkt::wkt_object* vdatum = entry_ ? entry_->Find("VDATUM") : nullptr;
    return vdatum ? vdatum->name() : std::string();
}

std::string CrsHandle::VdatumText() const { return entry_ ? node_text(entry_->Find("VDATUM")) : std::string(); }

// For a projected CRS this is the name of its base geographic CRS, as the search goes into the CRS
// node.
std::string CrsHandle::GeographicCrsName() const
{
    const wkt::wkt_object* geogcs = entry_ ? entry_->Find("GEOGCS") : nullptr;
    return geogcs ? geogcs->name() : std::string();
}

unit_of_measure CrsHandle::HorizontalUnit() const
{
    return entry_ ? entry_->HorizontalUnit() : unit_of_measure(1.0, 0);
}

std::string CrsHandle::HorizontalUnitName() const { return HorizontalUnit().name(); }

unit_of_measure CrsHandle::VerticalUnit() const { return entry_ ? entry_->VerticalUnit() : unit_of_measure(1.0, 0); }

std::string CrsHandle::VerticalUnitAbbreviation() const
{
    if (!entry_)
        return {};
    // Four EPSG unit codes have a short form; other units are shown by their name, as ResolveUnit
    // left it.
    const unit_of_measure unit = VerticalUnit();
    switch (unit.get_authority().code()) {
    case 9001:
        return "m";
    case 9002:
        return "ft";
    case 9003:
        return "USft";
    case 9014:
        return "fath";
    default:
        return unit.name();
    }
}

std::string CrsHandle::CrsWkt() const
{
    if (!entry_)
        return {};
    const epsg_crs_codes* codes = entry_->identification.get();
    std::string text;
    // The registry's text serves when the horizontal CRS is identified and no TRANSFORM would be
    // lost by it, or when there is no manager to write from. Otherwise the manager is written out;
    // with neither source the text stays empty.
    if ((!entry_->has_transformation || !entry_->manager) && codes && codes->horizontal_identified &&
        entry_->registry) {
        text = epsg_crs_text(entry_->registry, HorizontalEpsgCode(*codes));
    } else if (entry_->manager) {
        // The writer works on a copy, so writing cannot change the entry's own manager.
        coordinate_manager copy(*entry_->manager);
        text = wkt::object_writer().coordinate_manager_to_text(copy, true);
    }
    return wkt::underscore_projection_name(entry_->registry, text);
}

std::string CrsHandle::VerticalCrsWkt() const
{
    if (!entry_)
        return {};
    const epsg_crs_codes* codes = entry_->identification.get();
    // The registry's definition is preferred. Where the vertical part has no code, the VERT_CS of
    // the tree is used, and without one the text is empty.
    if (codes && codes->vertical != 0 && entry_->registry) {
        const registry_lock lock(*entry_->registry.mutex);
        return entry_->registry.registry->vertical_crs_wkt(codes->vertical, nullptr);
    }
    return node_text(entry_->Find("VERT_CS"));
}

// The qualification reaches the free function, which this member's name hides. Without an entry
// the answer is false.
bool CrsHandle::IsPolar() const { return entry_ && Hvl::geo2::IsPolar(*entry_); }

} // namespace Hvl::geo2
