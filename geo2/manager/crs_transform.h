// A transform from one CRS entry to another. It holds private copies of
// both entries (its endpoints) and moves points either through an
// operation chain it assembles from the EPSG registry (the inverse source
// projection, a datum transformation chosen by area of use or attached to
// an endpoint, the target projection) or, when that path does not apply,
// through the two endpoints' coordinate managers and WGS 84. Callers read
// `Status` after each use: points that cannot be moved leave status 3.
//
// Every public point operation holds transform_mutex(), one process-wide
// mutex shared by all transforms (they share grid caches and operations);
// Apply2D and Apply3D take no lock and no public point operation calls
// another. Every registry call takes the registry's own mutex.
#pragma once

#include "geo2/manager/crs_entry.h"
#include "geo2/operations/position_item.h"
#include "geo2/registry/registry_instance.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Hvl::geo2 {

class grid_position_operation;
class grid_position_shift;
class transform;
class transformation;

namespace predefined {
class geoid_model_store;
}

// The one lock of every CrsTransform point operation in the process.
std::mutex& transform_mutex();

// The geographic WGS 84 kind of the pivot (radians, ellipsoidal height).
inline constexpr uint16_t wgs84_pivot_kind = 274;

class CrsEndpoint : public CrsEntry {
public:
    // A copy of the entry (ok cleared without one) with its manager's
    // current datum, WGS 84 datum name and kind.
    CrsEndpoint(const CrsEntry* from, bool source);
    CrsEndpoint(const CrsEndpoint&) = default;

    // Rewrites the time-dependent Helmert's PARAMETER["t"] and rebuilds the
    // manager; nothing for the pivot or an endpoint without tree.
    void SetEpoch(double epoch);
    // kind and the pivot flag read again from the manager.
    void ReadKind();
    // datum_name and wgs84_datum_name as indices of the manager, resolved
    // again only when the manager or the names changed since the last call.
    void ResolveDatumCodes();

    const CrsEntry* entry = nullptr;
    std::string datum_name;
    std::string wgs84_datum_name;
    uint16_t kind = 0;
    uint16_t pivot_kind = wgs84_pivot_kind;
    bool is_wgs84 = true;
    bool is_source = false;
    int32_t datum_code = -1;
    int32_t wgs84_code = -1;

private:
    uint64_t resolved_version_ = 0;
    std::string resolved_datum_name_;
    std::string resolved_wgs84_name_;
};

// The legacy choice towards WGS 84 for a source base: (transformation,
// second step), 0 when none; the area is the build's area of interest.
std::pair<int64_t, int64_t> LegacyTransformation(predefined::guarded_registry registry, int64_t source_base,
                                                  int64_t target_base, int64_t area);
// The geoid model id of the built-in table for a vertical CRS; 0 for none.
int32_t GeoidModelForVerticalCrs(predefined::guarded_registry registry, int64_t vertical_crs, int64_t area);

class CrsTransform {
public:
    // The status of a point that the transformation used lies outside the
    // area of use of (no candidate of the search holds it): the point is
    // moved by it all the same and point_message names it.
    static constexpr int32_t outside_area_status = 6;
    // Moved where one end's datum has no transformation to WGS 84 or to the
    // other end's datum in the dataset or its definition: the zero shift
    // that stands for the missing one is a ballpark (PROJ's word).
    static constexpr int32_t ballpark_status = 7;

    CrsTransform(predefined::guarded_registry registry, const predefined::geoid_model_store* geoid_store,
                 const CrsEntry* source, const CrsEntry* target, int build_option = 0);
    CrsTransform(predefined::guarded_registry registry, const predefined::geoid_model_store* geoid_store,
                 const CrsEntry* source, const CrsEntry* target, int32_t transformation_code, bool flag,
                 int build_option);
    CrsTransform(const CrsTransform&) = delete;
    CrsTransform& operator=(const CrsTransform&) = delete;
    ~CrsTransform();

    void Rebuild();
    void Release();
    void SetOption(int value);

    int Status() const { return status; }
    std::string StatusText() const;
    int GridStatus() const { return grid_status; }
    std::string GridStatusText() const;
    static std::string StatusText(int code);
    static std::string GridStatusText(int code);
    void MarkFailed(double, double, double) { status = 3; }
    void SetGridStatusFromFlags(uint32_t flags)
    {
        if (flags & 0x100)
            grid_status = 2;
    }
    // The ratio of the target's vertical unit factor to the source's: the
    // divisor that turns a height in source units into target units (a
    // height converts by source factor over target factor, as Apply3D does).
    double VerticalScale() const;
    std::string NonWgs84EndpointWkt() const;
    std::string TransformationWkt() const;
    bool Towgs84Parameters(std::array<double, 7>& out) const;
    int32_t DatumRecordCount() const;
    bool NeedsDatumShift() const;
    // Both ends are one catalogue entry (id 0 is none: no code identified it).
    bool SameEntry() const;
    bool IsIdentity(bool strict) const;

    // ---- building ------------------------------------------------------------------
    bool Build(int64_t code, int build_option, bool flag);
    bool BuildFromManagers();
    bool CompleteEndpoint(CrsEndpoint& endpoint, const predefined::geoid_model_store* store, bool other_wgs84);
    // The end's datum is WGS 84 by name or ellipsoid, on another meridian.
    static bool IsWgs84OnAnotherMeridian(const CrsEndpoint& end);
    static bool EpsgPathAllowed(const coordinate_manager* manager);
    bool BuildFromNode(const wkt::wkt_object* node, CrsEndpoint* endpoint, bool& done, bool direction);
    bool BuildDatumStep(const transformation* t, const coordinate_manager& working, bool direction,
                        double pm_source, double pm_target);
    void RecordTransformation(int64_t code);
    void ReplaceDatumStep(const std::string& text, bool forward);

    // ---- points ----------------------------------------------------------------------
    void Transform2D(double& x, double& y);
    void Transform3D(double& x, double& y, double& z);
    void Transform3D(double xyz[3]) { Transform3D(xyz[0], xyz[1], xyz[2]); }
    void TransformPoints(int count, double* x, double* y, double* z = nullptr);
    void TransformPolylines(std::vector<std::vector<std::pair<double, double>>>& lines);
    bool CheckAntimeridian(double x1, double x2, double y);
    bool ReferencePoint(double& x, double& y, double& z);
    bool TransformReferencePoint();
    // An epoch that is no number or lies outside the years a time-dependent
    // transformation can mean (first_epoch_year to last_epoch_year) is
    // refused: the points that need one are refused until one is taken.
    void SetEpoch(double epoch);
    static constexpr double first_epoch_year = 1900.0;
    static constexpr double last_epoch_year = 2200.0;
    // The working steps, without the lock.
    void Apply2D(double& x, double& y);
    void Apply3D(double& x, double& y, double& z);

    // The fields, as the transform manager and the catalogue read them.
    predefined::guarded_registry registry;
    const predefined::geoid_model_store* geoid_store = nullptr;
    bool built = false;
    bool vertical = false;
    bool valid = false;
    bool wgs84_equivalence = true;
    bool identity = false;
    bool crosses_antimeridian = false;
    bool time_dependent = false;
    int32_t method = -1;
    int32_t status = 0;
    int32_t grid_status = 0;
    // Why the transform was refused when it could not be built as chosen
    // (a grid file that is not installed, named); empty otherwise.
    std::string message;
    // Why the last point was not moved: a coordinate that is no finite
    // number or a latitude beyond 90 degrees, on the way in, through the
    // steps or on the way out; empty after a point that moved.
    std::string point_message;
    int32_t option = 0;
    // The dataset's operation that moved the last point: the build's, the
    // grid, the parametric one beside a grid outside it, or the candidate
    // whose area holds the point (over the managers the source end's, else
    // the target end's); 0 where none did (a zero shift, a TOWGS84 of the
    // definition, a point refused). transformation_code stays the build's.
    int64_t point_transformation = 0;
    std::unique_ptr<transform> source_projection_inverse;
    std::unique_ptr<transform> target_projection;
    std::unique_ptr<transform> datum_step;
    grid_position_shift* grid_cell = nullptr;
    std::unique_ptr<grid_position_operation> grid_step;
    std::unique_ptr<CrsEndpoint> source;
    std::unique_ptr<CrsEndpoint> target;
    int64_t transformation_code = 0;
    std::unique_ptr<wkt::wkt_object> transformation_wkt;
    int64_t recorded_code = 0;
    std::unique_ptr<wkt::wkt_object> recorded_wkt;

private:
    void MakeEndpoints(const CrsEntry* from, const CrsEntry* to);
    void Finish();
    bool BuildForward(int64_t code, bool direction, bool& record);
    bool BuildReverse(int64_t area);
    std::unique_ptr<transformation> BuildTransformation(const std::string& text, coordinate_manager& working);
    std::string TransformationText(int64_t code) const;
    // Whether the installed grid of the dataset's transformation runs from
    // its target to its source (the registry's name table).
    bool GridRunsBackward(int64_t code) const;
    bool ThroughManagers(vertex3& p, bool with_height);
    // Over the managers where a zero shift joins the ends' datums (a
    // ballpark, or one datum under two names): the geographic coordinates
    // as they are, as PROJ's ballpark keeps them.
    bool GeographicThroughManagers(vertex3& p, bool with_height);
    // Status 3 and, unless one is given already, the point_message that
    // the stage refused the point for the reason.
    void RefuseFailedPoint(const char* stage, const std::string& why);
    // Status 3 and point_message when p is no position of the kind
    // (position_refusal); the stage names where it was found.
    bool RefusePoint(const vertex3& p, uint16_t of_kind, const char* stage);
    // The kind of an endpoint's coordinates as the point steps take them.
    static uint16_t StepKind(const CrsEndpoint& endpoint);

    // A missing grid file of the chosen transformation: no other route
    // stands in for it.
    bool MissingGridRefused(const transformation* t);
    bool ManagersHaveMissingGrids();
    bool SameDefinitions() const;

    // Where no transformation runs between the two bases themselves: one
    // between other CRS of their datums (the dataset defines some only
    // between geocentric CRS), else a concatenated operation of the dataset
    // whose steps are all Helmert-type.
    bool BuildBetweenDatums(int64_t reverse_area);
    bool BuildConcatenated();
    // The datum step of the time-dependent Helmert at the epoch given.
    bool BuildTimedStep();
    // "EPSG:<code> (<name>)" of the build's transformation, or the name of
    // the TRANSFORM node that holds a time-dependent Helmert.
    std::string ChoiceName() const;
    // The points go through a time-dependent Helmert that has no epoch of its
    // own: without one set (SetEpoch) they are refused.
    bool RefuseWithoutEpoch(bool uses_timed_step);
    // Status 6 and its point_message when the point moved and the last
    // transformation it took lies outside every candidate's area of use.
    void MarkOutside();

    int64_t area_ = 0;
    bool area_from_projected_ = false;
    bool refused_ = false;
    // A time-dependent Helmert on the EPSG path whose definition gives no
    // epoch, kept with its working datums to be evaluated at the points'
    // epoch; over the managers, a completion's or attachment's one.
    std::unique_ptr<transformation> timed_;
    std::unique_ptr<coordinate_manager> timed_working_;
    bool timed_direction_ = true;
    bool managers_need_epoch_ = false;
    std::string timed_name_;
    bool epoch_given_ = false;
    double epoch_ = 0.0;
    // Why SetEpoch refused the last epoch it was given; empty when it took it.
    std::string epoch_refusal_;
    // The transformation of the last point, when no candidate's area of use
    // holds it; empty otherwise.
    std::string outside_of_;

    // Both ends one definition on one datum with nothing between them: the
    // points stay where they are, without the inverse and forward projection.
    bool same_definitions_ = false;
    // The grid step runs from the grid's target to its source.
    bool grid_backward_ = false;

    // Where the chosen transformation's area of use does not hold the area
    // of interest, the candidates of the search's last pass, best first: a
    // point takes the first whose area holds it, else the chosen one.
    struct area_step {
        // Degrees east of Greenwich; an area across 180 degrees has its east
        // bound beyond 180.
        double west = 0.0;
        double south = 0.0;
        double east = 0.0;
        double north = 0.0;
        // The build's choice: datum_step, or the endpoint as completed, serves.
        bool chosen = false;
        int64_t code = 0;
        // Metres, -1 unknown; a candidate whose area is offshore only never
        // takes a point from one before it.
        double accuracy = -1.0;
        bool offshore = false;
        // The EPSG path's step; null where the candidate moves nothing.
        std::unique_ptr<transform> step;
        // Over the managers: the endpoint completed with this candidate,
        // made when a point first takes it; `failed` when it cannot be.
        std::unique_ptr<CrsEndpoint> end;
        bool failed = false;
        bool holds(double longitude, double latitude) const { return holds_grown(longitude, latitude, 0.0); }
        // Its area grown by `grown` degrees on every side (shrunk when negative).
        bool holds_grown(double longitude, double latitude, double grown) const
        {
            if (latitude < south - grown || latitude > north + grown)
                return false;
            const double w = west - grown;
            const double e = east + grown;
            return (longitude >= w && longitude <= e) || (longitude + 360.0 >= w && longitude + 360.0 <= e);
        }
    };
    std::vector<area_step> area_steps_;
    // The area of use of the build's transformation (set: `code` not 0) and
    // its "EPSG:<code> (<name>)"; a point it and no candidate holds is
    // outside (status 6).
    area_step chosen_box_;
    std::string chosen_name_;
    // A grid's own area of use and name: a point the grid moves answers to
    // them, one outside the grid to chosen_box_, the area of the parametric
    // transformation that moves it instead.
    area_step grid_box_;
    std::string grid_name_;
    // Over the managers: the best of the dataset's transformations between
    // the two bases themselves and the candidates beside it, whose areas
    // a point must lie in as on the EPSG path (code 0: none, nothing asked).
    area_step pair_box_;
    std::vector<area_step> pair_steps_;
    std::string pair_name_;
    // outside_of_ names pair_box_'s transformation, which moved no point.
    bool outside_pair_ = false;
    // The datum of an end completed with nothing (no transformation to WGS
    // 84 found for it), or given the zero TOWGS84 (code 100); ballpark_ when
    // the points do not meet on one datum: every point takes ballpark_status.
    std::string unlinked_datum_;
    bool ballpark_ = false;
    // Over the managers the points keep their geographic coordinates
    // between the two datums (ballpark_, or the two ends' one datum).
    bool keep_geographic_ = false;
    // Both ends' bases count as WGS 84 (wgs84_equivalence) and neither end
    // carries a transformation: over the managers as on the EPSG path, the
    // points keep their geographic position, no completion shifts them.
    bool equivalent_ends_ = false;
    // BuildFromManagers completed the endpoints (their trees hold the
    // completion's transformations): a later call starts from the entries.
    bool endpoints_completed_ = false;
    void MarkBallpark();
    // Looks the pair's transformations up for the route over the managers;
    // a time-dependent Helmert without an epoch among them, a direct
    // Helmert-type transformation whose area holds the area of interest, or
    // the steps of a concatenated operation join the two datums in the
    // source's manager itself (a timed one evaluated at SetEpoch's epoch):
    // true then, the ends need no completion to WGS 84.
    bool JoinPairOverManagers();
    // Adds the transformations' text to the end that is not the pivot and
    // meets the points on the other end's datum; false when its manager
    // then does not hold that datum (the end is as it was).
    bool JoinOverManagers(const std::string& between);
    // A transformation's accuracy in metres from the dataset; -1 unknown.
    double Accuracy(int64_t code) const;
    // The most accurate grid transformation between the two CRS whose
    // files are installed and that is more accurate than the chosen one;
    // 0 when none.
    int64_t MoreAccurateInstalledGrid(int64_t from, int64_t to, int64_t area, int64_t chosen);
    // A grid transformation whose files are installed.
    bool InstalledGrid(int64_t code);
    void NoteIfOutsidePair(const vertex3& p);
    bool LoadBox(int64_t code, area_step& box, std::string& name);
    // Names the box's transformation in outside_of_ when neither the box
    // nor any of the steps holds the point (radians on a base with that
    // prime meridian); a box of no code holds every point.
    void NoteIfOutside(const area_step& box, const std::vector<area_step>& steps, const std::string& name,
                       double longitude, double latitude, double prime_meridian);
    // The candidates from `from` to `to` for the area, best first, that can
    // be the first to hold a point, where `chosen`'s area does not hold the
    // area; empty otherwise. A candidate other than the chosen one stays
    // only where `serves` takes it.
    std::vector<area_step> RankedAreaSteps(int64_t from, int64_t to, int selection, int64_t chosen, int64_t area,
                                           const std::function<bool(area_step&)>& serves);
    // The Helmert-type chain of a transformation (the direction flag as
    // BuildDatumStep takes it); false for any other kind.
    bool HelmertStep(int64_t code, bool direction, std::unique_ptr<transform>& out);
    // A dataset transformation's working manager with the two ends' own
    // ellipsoids where a text gives its datum another one (more than 1 mm
    // in an axis) under the same datum name: the points lie on it.
    coordinate_manager OnOwnEllipsoids(const coordinate_manager& working, bool direction) const;
    // The candidates from `from` to `to` for the area (the direction flag
    // as BuildDatumStep takes it) when `chosen`'s area does not hold it.
    void CollectAreaSteps(int64_t from, int64_t to, bool direction, int selection, int64_t chosen, int64_t area);
    // The index of the step a point of the base takes (radians, from its
    // prime meridian in degrees), as cs2cs takes one: of the steps whose
    // areas hold it, the first in their order, unless a later one is more
    // accurate, or as accurate and inside it, and not offshore only; -1
    // when none holds it.
    static int FirstHolding(const std::vector<area_step>& steps, double longitude, double latitude,
                            double prime_meridian);
    // The step a point in degrees east and north takes, by that rule.
    static int TakenBy(const std::vector<area_step>& steps, double east, double north);
    // The same for a point on WGS 84; `near_edge` tells whether it lies
    // within `margin` degrees of the edge of any step's area.
    static int FirstHoldingClearly(const std::vector<area_step>& steps, double longitude, double latitude,
                                   double margin, bool& near_edge);
    // The datum step for a point on the source base (radians); outside_of_
    // names the transformation when no candidate's area holds the point.
    const transform* DatumStepAt(const vertex3& p);

    // The same choice over the managers, per endpoint: the candidates for
    // the transformation its completion starts with, the tree before the
    // completion and what the completion appended after that transformation.
    struct completion_choice {
        std::vector<area_step> steps;
        std::unique_ptr<wkt::wkt_object> plain_tree;
        std::string after;
        // The Greenwich twin the completion's text was written through.
        int64_t greenwich = 0;
        // The area of use of the transformation the completion starts with.
        area_step box;
        std::string name;
    };
    completion_choice source_choice_;
    completion_choice target_choice_;
    // The dataset's transformation that joins the two datums in the source's
    // manager (JoinPairOverManagers); 0 when the ends are completed instead.
    int64_t joined_code_ = 0;
    // The code of the transformation the completed end `end` applies: the
    // candidate it was completed with, else the completion's own.
    static int64_t CompletionCode(const completion_choice& choice, const CrsEndpoint* end);
    completion_choice& ChoiceOf(const CrsEndpoint& endpoint);
    // The endpoint whose manager moves a point of the source's kind (p,
    // which the built source moved to on_wgs84 unless it is geographic) or
    // of the pivot (the target): the built one, or the one completed with
    // the candidate the point takes (TakenBy).
    CrsEndpoint& SourceEndpointAt(const vertex3& p, const vertex3& on_wgs84);
    CrsEndpoint& TargetEndpointAt(const vertex3& p);
    CrsEndpoint& CompletedEndpoint(CrsEndpoint& built, completion_choice& choice, int holder);
};

} // namespace Hvl::geo2
