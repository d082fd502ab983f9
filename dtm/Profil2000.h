// CProfil2000: imports a river cross-section profile file (';'-separated
// lines under German column names, decimal commas) into an open PRO project,
// line by line. Single points become point records; the points of one
// cross-section (types 2, 3 ... 4) become one SET: two-point sections on the
// profile-line layer, longer ones on the route layer with kilometre points
// following the river km. In geoid mode every two-point section goes to
// "GEOIDPOINTS" and is kept, lengthened at both ends; destroying the object
// then builds a geoid model from them: a closed area around all sections
// (whose DTM is linked) and a left, centre and right line along the river.
//
// The open section belongs to the object: empty at construction, started by
// a type 2 record and closed by its type 4 record.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/Maps.h"
#include "platform/mfc/String.h"

#include <vector>

class CTMProjectFile;

class CProfil2000
{
  public:
    // One parsed data line; all fields zero and the type -1 before parsing.
    struct sRecord {
        char date[11];
        char name[81];
        double riverKm;
        double easting;
        double northing;
        double depth;
        char section[81];
        double height;
        double referenceLevel;
        double station;
        int bank; // "Links" -1, "Rechts" 1, else 0
        int code;
        int type; // 1 point, 2 first, 3 inner, 4 last of a section; 0 ignored
    };

    // A geoid-mode cross-section, lengthened by m_LinkAcross at both ends.
    struct CSection {
        double x1, y1, z1; // first point moved back by (dx, dy)
        double x2, y2, z2; // last point moved forward by (dx, dy)
        double dx, dy;
    };
    static_assert(sizeof(CSection) == 64);

    CProfil2000(CTMProjectFile* project, bool geoidMode);
    virtual ~CProfil2000();
    CProfil2000(const CProfil2000&) = delete;
    CProfil2000& operator=(const CProfil2000&) = delete;

    // True for a header line and for a data line of type 0 to 4; false for a
    // line of fewer than 5 fields, another type, or one shorter than a
    // mapped column (nothing is stored then). A line may keep its line end,
    // CR LF, LF or the CR of a CR LF split at LF.
    bool ReadLine(CString line);
    // Maps the column names it finds; the 13 names not found are said in the
    // log (a warning where "Typ" is among them: no line can be stored then).
    bool ReadHeader(const CStringArray& fields);
    // The column names no header has mapped, ", "-separated in column
    // order ("" when all 13 were found).
    CString ColumnsNotFound() const;
    // For the caller's report: how many data lines were not read for want
    // of a header with a "Typ" column, and the columns not found, as
    // "Lines not read: <n> (columns not found in the header: <names>) \n";
    // "" when every data line could be read.
    CString UnreadLinesMessage() const;
    void StoreRecord(const sRecord& record);
    void Reset();
    // 0 header lines, 1 points, 2 section points, 3 profile lines, 4 cross
    // lines, 5 routes.
    void CountRecord(int kind);
    // The outline, area and lines of the geoid model (at least two sections).
    void CreateGeoidModel();

    CMap<int, int, int, int> m_ColumnMap;
    // The columns not found, as ColumnsNotFound gave them when the header
    // was read or when a data line came before any header (then all 13).
    CString m_strColumnsNotFound;
    CString m_FileName;
    int m_nHeaderLines = 0;
    int m_nPoints = 0;
    int m_nSectionPoints = 0;
    int m_nProfileLines = 0;
    int m_nCrossLines = 0;
    int m_nRoutes = 0;
    // Data lines read while no header had mapped a "Typ" column: their
    // points are lost.
    int m_nUnreadLines = 0;
    CTMProjectFile* m_pProject = nullptr;
    int m_nLayerPoints = -1;
    int m_nLayerLines = -1;
    int m_nLayerRoutes = -1;
    int m_nLayerGeoidPoints = -1;
    int m_nLayerSurveyLines = -1;
    CString m_strLayerPoints;
    CString m_strLayerLines;
    CString m_strLayerRoutes;
    bool m_bGeoidMode = false;
    CArray<CSection, const CSection&> m_Sections;
    int m_LinkAcross = 10;
    int m_LinkAlong = 10;
    int m_LinkAngle = 160;
    int m_LinkDist = 1000;

  private:
    // The first and last of the points, lengthened by m_LinkAcross.
    void AddSection(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z);
    // A SET of the points on the layer in the colour, named and described,
    // the file as its hyperlink; its record or -1.
    int NewDescribedSet(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                        const char* name, int layer, int colour, const char* comment);

    // The open section: its points and its first record.
    bool m_bSectionOpen = false;
    // A data line before any header has been said once.
    bool m_bNoHeaderReported = false;
    std::vector<double> m_SectionX, m_SectionY, m_SectionZ, m_SectionKm;
    sRecord m_SectionFirst{};
};
