// The EPSG registry's object, its connection and the query layer every
// other registry operation is built on.
#include "geo2/registry/epsg/epsg_registry.h"

#include "geo2/wkt/object_writer.h"

#include <sqlite3.h>

namespace Hvl::geo2 {

namespace {

// The plain functions the registry's statements use.
bool is_allowed_function(const char* name)
{
    static const char* const allowed[] = {"max", "min", "avg", "count", "sum", "total", "abs", "round",
                                          "lower", "upper", "length", "substr", "coalesce", "ifnull"};
    if (name == nullptr)
        return false;
    // The comparison ignores ASCII case, so MAX and max both pass. A new statement that needs
    // another function has to have it listed here, or its preparation is refused.
    for (const char* function : allowed)
        if (sqlite3_stricmp(name, function) == 0)
            return true;
    return false;
}

// Statements on the dataset may read and call a few plain functions,
// nothing else: no ATTACH (VACUUM INTO asks for it too), DETACH, PRAGMA,
// extension or change reaches another file or this one.
int read_only_authorizer(void*, int action, const char*, const char* function, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
        return SQLITE_OK;
    // For this action SQLite leaves the first text argument null and passes the function's name in
    // the second, which is why that one is checked.
    case SQLITE_FUNCTION:
        return is_allowed_function(function) ? SQLITE_OK : SQLITE_DENY;
    // The check runs while a statement is compiled, so a refused one never reaches its first step:
    // prepare() gets SQLITE_AUTH, reports it and returns null.
    default:
        return SQLITE_DENY;
    }
}

// These two work on ASCII only, whatever the locale, and pass other bytes through unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_identifier_byte(char c)
{
    // A non-ASCII character is several bytes in UTF-8, none of which passes here;
    // make_identifier_name turns them into one '_'.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+';
}

} // namespace

const epsg_code_set& geographic_2d_method_codes()
{
    static const epsg_code_set codes{1054, 1057, 1063, 9603, 9606, 9607, 9619, 9620, 9636};
    return codes;
}

const epsg_code_set& molodensky_method_codes()
{
    static const epsg_code_set codes{1031, 1032, 1033, 1034, 1053, 1056, 1061, 1065, 1066, 9604};
    return codes;
}

const epsg_code_set& grid_method_codes()
{
    static const epsg_code_set codes{9613, 9614, 9615};
    return codes;
}

const epsg_code_set& helmert_method_codes()
{
    // Not a subset of the accepted methods: 1035, 1037 and 1038 are in no other set here, while
    // the other six also belong to the geographic 2D or Molodensky set.
    static const epsg_code_set codes{1031, 1032, 1033, 1035, 1037, 1038, 9603, 9606, 9607};
    return codes;
}

// Built once, not by every registry: another registry may be constructed
// while the process-wide one is read on other threads.
const epsg_code_set& parametric_method_codes()
{
    static const epsg_code_set codes = [] {
        epsg_code_set set = geographic_2d_method_codes();
        set.insert(molodensky_method_codes().begin(), molodensky_method_codes().end());
        return set;
    }();
    return codes;
}

const epsg_code_set& accepted_method_codes()
{
    static const epsg_code_set codes = [] {
        epsg_code_set set = parametric_method_codes();
        set.insert(grid_method_codes().begin(), grid_method_codes().end());
        return set;
    }();
    return codes;
}

bool make_identifier_name(const std::string& prefix, std::string& name, int mode)
{
    if (name.empty())
        return false;
    std::string form;
    form.reserve(name.size());
    for (const char c : name) {
        const char mapped = is_identifier_byte(c) ? c : '_';
        // Only the first '_' of a run is kept, so "NAD27 / UTM zone 11N" becomes
        // "NAD27_UTM_zone_11N". A leading '_' survives, since the trimming below works from the
        // end only.
        if (mapped == '_' && !form.empty() && form.back() == '_')
            continue;
        form.push_back(mapped);
    }
    // A name made only of separators, such as "--", ends up empty here. The call still returns
    // true and the name becomes the bare prefix.
    while (!form.empty() && form.back() == '_')
        form.pop_back();
    switch (mode) {
    case 1:
        for (char& c : form)
            c = ascii_upper(c);
        break;
    case 2:
        for (char& c : form)
            c = ascii_lower(c);
        break;
    case 4: {
        // Words between '_': up to three bytes wholly in capitals, longer
        // ones with a capital first byte.
        for (char& c : form)
            c = ascii_lower(c);
        std::size_t start = 0;
        // With an empty form the loop runs once on a word of length 0, which takes the short
        // branch and touches no byte. After the last word, start is size + 1 and the loop ends.
        while (start <= form.size()) {
            std::size_t end = form.find('_', start);
            if (end == std::string::npos)
                end = form.size();
            // From "nad27_utm_zone_11n" the words of 5, 3, 4 and 3 bytes give
            // "Nad27_UTM_Zone_11N". An empty word before a leading '_' also lands here, so the
            // other branch can index form[start].
            if (end - start < 4) {
                for (std::size_t i = start; i < end; ++i)
                    form[i] = ascii_upper(form[i]);
            } else {
                form[start] = ascii_upper(form[start]);
            }
            start = end + 1;
        }
        break;
    }
    default:
        break;
    }
    // The prefix is added after the case change and so keeps its own case and punctuation.
    name = prefix + form;
    return true;
}

epsg_registry::epsg_registry(std::string dataset_path) : dataset_path_(std::move(dataset_path))
{
    build_datum_alias_table();
    wkt_writer_ = std::make_unique<wkt::object_writer>(0);
    wkt_writer_->set_extra_decimals(2);
    load();
}

epsg_registry::~epsg_registry()
{
    // Idle statements belong to the connection and are finalised before it closes.
    // sqlite3_close_v2 accepts a connection that still has statements and frees it when the last
    // one is finalised.
    release_statements();
    if (db_handle_ != nullptr)
        sqlite3_close_v2(db_handle_);
    db_handle_ = nullptr;
}

bool epsg_registry::open_read_only()
{
    const int result = sqlite3_open_v2(dataset_path_.c_str(), &db_handle_, SQLITE_OPEN_READONLY, nullptr);
    if (result != SQLITE_OK) {
        report_error(result, nullptr, std::string());
        // SQLite usually hands out a connection object even when opening fails, so it must be
        // closed here; closing null does nothing.
        sqlite3_close_v2(db_handle_);
        db_handle_ = nullptr;
        return false;
    }
    // Installed before the handle is used for any statement, so everything prepared on this
    // connection passes the authorizer.
    sqlite3_set_authorizer(db_handle_, read_only_authorizer, nullptr);
    return true;
}

void epsg_registry::load()
{
    if (loaded_)
        return;
    // A connection already opened by open() is used as it is. If opening fails, loaded_ stays
    // false and load() can be called again, for instance after set_dataset_path().
    if (db_handle_ == nullptr) {
        if (dataset_path_.empty() || !open_read_only())
            return;
    }
    load_units();
    load_ellipsoids_and_meridians();
    load_vertical_datum_names();
    load_geodetic_datum_names();
    load_crs_list();
    load_rotation_pairs();
    load_conversions_and_methods();
    load_parameters();
    // From here on load() does nothing and set_dataset_path() refuses a new path, because the
    // copied tables belong to this file.
    loaded_ = true;
}

std::string epsg_registry::missing_table()
{
    static const char* const tables[] = {
        "epsg_area",          "epsg_coordinateaxis",           "epsg_coordinatereferencesystem",
        "epsg_coordinatesystem", "epsg_coordoperation",        "epsg_coordoperationmethod",
        "epsg_coordoperationparam", "epsg_coordoperationparamusage", "epsg_coordoperationparamvalue",
        "epsg_coordoperationpath", "epsg_datum",               "epsg_ellipsoid",
        "epsg_primemeridian", "epsg_unitofmeasure",            "epsg_versionhistory"};
    for (const char* table : tables) {
        // A table name cannot be a bound parameter, so it is joined into the text from the
        // constant list above. Without a connection the first prepare fails and the answer is
        // "epsg_area".
        const statement_handle statement(prepare(std::string("SELECT 1 FROM ") + table + " LIMIT 1;"));
        if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
            return table;
    }
    return std::string();
}

bool epsg_registry::set_dataset_path(std::string path)
{
    if (loaded_)
        return false;
    // Closing first drops the statements and cached results of the old file, so none is mixed with
    // those of the new one.
    close();
    dataset_path_ = std::move(path);
    return true;
}

bool epsg_registry::open()
{
    if (db_handle_ != nullptr)
        return true;
    if (dataset_path_.empty())
        return false;
    // This only connects; the code tables stay empty until load() runs.
    return open_read_only();
}

int epsg_registry::close()
{
    // These caches hold results read through the connection and go with it. The tables copied by
    // load() and the loaded_ flag stay.
    crs_texts_.clear();
    candidate_trees_.clear();
    candidate_lists_.clear();
    definition_trees_.clear();
    effect_projections_.clear();
    release_statements();
    int result = SQLITE_OK;
    if (db_handle_ != nullptr)
        result = sqlite3_close_v2(db_handle_);
    // A lease still out compares its statement's connection with this handle; the null makes it
    // finalise the statement instead of handing it back.
    db_handle_ = nullptr;
    return result;
}

epsg_registry::statement_lease::~statement_lease()
{
    if (statement_ == nullptr)
        return;
    // The reset ends the statement's read and makes it ready for a new binding. It leaves the old
    // bindings in place, so they are cleared separately.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    // A closed connection stays allocated while this statement exists, so a connection opened
    // later cannot have the same address and be mistaken for it.
    if (sqlite3_db_handle(statement_) == owner_->db_handle_)
        idle_->push_back(statement_);
    else
        sqlite3_finalize(statement_);
}

epsg_registry::statement_lease epsg_registry::reused_statement(const char* sql, epsg_code code)
{
    // The key is the address of the text, not its content, so a statement is found again only when
    // the same constant is passed. References into the map stay valid when other texts are added.
    return leased_statement(sql, idle_statements_[sql], code);
}

epsg_registry::statement_lease epsg_registry::leased_statement(const char* sql, std::vector<sqlite3_stmt*>& idle,
                                                               epsg_code code)
{
    sqlite3_stmt* statement = nullptr;
    // A statement in use is out of the list. A nested call with the same text therefore finds the
    // list empty and prepares a second one, and both are handed back later.
    if (!idle.empty() && db_handle_ != nullptr) {
        statement = idle.back();
        idle.pop_back();
    } else {
        statement = prepare(sql);
    }
    if (statement == nullptr)
        return statement_lease(this, &idle, nullptr, false);
    // SQLite refuses to bind on a statement that is still running; the reset at the end of the
    // previous lease makes this valid for a reused one.
    sqlite3_bind_int64(statement, 1, code);
    const bool on_row = sqlite3_step(statement) == SQLITE_ROW;
    return statement_lease(this, &idle, statement, on_row);
}

void epsg_registry::release_statements()
{
    const auto finalise_all = [](auto& lists) {
        for (auto& [sql, statements] : lists) {
            for (sqlite3_stmt* statement : statements)
                sqlite3_finalize(statement);
            // The lists are emptied but not removed, because leases still out hold pointers to
            // them.
            statements.clear();
        }
    };
    finalise_all(idle_statements_);
    finalise_all(idle_selects_);
}

namespace {
// Read by the read scope: any table's first row opens the transaction.
constexpr const char read_scope_sql[] = "SELECT 1 FROM sqlite_master WHERE rowid>?1;";
} // namespace

sqlite3_stmt* epsg_registry::begin_read()
{
    if (db_handle_ == nullptr)
        return nullptr;
    // Off its first row the lease hands the statement back at once.
    statement_lease lease = reused_statement(read_scope_sql, 0);
    // A statement left on a row keeps SQLite's read transaction open until it is reset, so
    // release() takes it from the lease, whose destructor would reset it.
    return lease ? lease.release() : nullptr;
}

void epsg_registry::end_read(sqlite3_stmt* statement)
{
    // The lease's end resets the statement and hands it back.
    const statement_lease back(this, &idle_statements_[read_scope_sql], statement, false);
}

epsg_registry::read_scope::read_scope(epsg_registry& registry) : registry_(registry)
{
    // The count goes from 0 to 1 for the outermost scope only; an inner scope keeps a null
    // statement and leaves the transaction alone when it ends.
    if (registry_.read_depth_++ == 0)
        statement_ = registry_.begin_read();
}

epsg_registry::read_scope::~read_scope()
{
    --registry_.read_depth_;
    if (statement_ != nullptr)
        registry_.end_read(statement_);
}

sqlite3_stmt* epsg_registry::prepare(const std::string& sql)
{
    // SQLite's own check of a null connection is not in every build.
    if (db_handle_ == nullptr) {
        report_error(SQLITE_MISUSE, nullptr, std::string());
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    const int result =
        sqlite3_prepare_v2(db_handle_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    // A text with no statement in it compiles to null with SQLITE_OK, so callers can get null
    // without an error being recorded.
    if (result != SQLITE_OK) {
        report_error(result, nullptr, std::string());
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

epsg_registry::statement_lease epsg_registry::selected_rows(const std::string& key_column, epsg_code code,
                                                            const std::string& result_column, const std::string& table,
                                                            const std::string& extra_condition)
{
    // Key "k", result "r", table "t" and condition "x=0" give "SELECT r FROM t WHERE k=?1 AND
    // x=0;". The code is bound, not written in, so one prepared statement serves every code.
    std::string sql = "SELECT " + result_column + " FROM " + table + " WHERE " + key_column + "=?1";
    if (!extra_condition.empty())
        sql += " AND " + extra_condition;
    sql += ";";
    auto found = idle_selects_.find(sql);
    if (found == idle_selects_.end())
        found = idle_selects_.emplace(std::move(sql), std::vector<sqlite3_stmt*>()).first;
    // The text is taken from the map's key, since sql may have been moved from; the key stays put
    // while the map grows.
    return leased_statement(found->first.c_str(), found->second, code);
}

epsg_code epsg_registry::select_code(const std::string& key_column, epsg_code code,
                                     const std::string& result_column, const std::string& table,
                                     const std::string& extra_condition)
{
    if (code == 0)
        return 0;
    const statement_lease statement = selected_rows(key_column, code, result_column, table, extra_condition);
    if (!statement)
        return 0;
    // A second row makes the answer 0: the rest need not be read.
    const epsg_code result = static_cast<epsg_code>(sqlite3_column_int(statement.get(), 0));
    return sqlite3_step(statement.get()) == SQLITE_ROW ? 0 : result;
}

std::string epsg_registry::select_text(const std::string& key_column, epsg_code code,
                                       const std::string& result_column, const std::string& table,
                                       const std::string& extra_condition)
{
    if (code == 0)
        return std::string();
    const statement_lease statement = selected_rows(key_column, code, result_column, table, extra_condition);
    if (!statement)
        return std::string();
    // The text is copied before the next step, which would invalidate SQLite's own buffer.
    std::string result = column_text(statement.get(), 0);
    return sqlite3_step(statement.get()) == SQLITE_ROW ? std::string() : result;
}

std::vector<epsg_code> epsg_registry::select_codes(const std::string& key_column, epsg_code code,
                                                   const std::string& result_column, const std::string& table,
                                                   const std::string& extra_condition)
{
    std::vector<epsg_code> codes;
    const statement_lease statement = selected_rows(key_column, code, result_column, table, extra_condition);
    // The lease already stands on the first row, so the row is read before stepping. A lease
    // without a row gives an empty list.
    for (bool row = static_cast<bool>(statement); row; row = sqlite3_step(statement.get()) == SQLITE_ROW)
        codes.push_back(static_cast<epsg_code>(sqlite3_column_int(statement.get(), 0)));
    return codes;
}

bool epsg_registry::select_name_codes(epsg_name_table& table, const std::string& code_column,
                                      const std::string& name_column, const std::string& table_name,
                                      const std::string& condition)
{
    if (db_handle_ == nullptr)
        return false;
    std::string sql = "SELECT " + code_column + "," + name_column + " FROM " + table_name;
    if (!condition.empty())
        sql += " WHERE " + condition;
    sql += ";";
    sqlite3_stmt* statement = prepare(sql);
    if (statement == nullptr)
        return false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const epsg_code code = static_cast<epsg_code>(sqlite3_column_int(statement, 0));
        std::string name = column_text(statement, 1);
        // An empty or NULL name is skipped. "WGS 84" is stored as "wgs_84", and names that differ
        // only in case or punctuation share one key.
        if (make_identifier_name(std::string(), name, 2))
            table[name] = code;
    }
    sqlite3_finalize(statement);
    return true;
}

void epsg_registry::report_error(int result, char* message, const std::string& context)
{
    // This replaces the previous error; the parts below are appended to it.
    last_error_ = result_code_name(result);
    if (message != nullptr) {
        last_error_ += " : ";
        last_error_ += message;
        sqlite3_free(message);
    }
    if (!context.empty())
        last_error_ += " : " + context;
}

std::string epsg_registry::result_code_name(int result)
{
    static const char* const names[] = {
        "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE",
    };
    static_assert(sizeof(names) / sizeof(names[0]) == 26);
    // The code is the index, so the order of the names matters: 14 gives "SQLITE_CANTOPEN". The
    // assertion above catches a missing name but not two swapped ones.
    if (result >= 0 && result <= 25)
        return names[result];
    switch (result) {
    case 100:
        return "SQLITE_ROW";
    case 101:
        return "SQLITE_DONE";
    case 1000:
        return "FILE_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}

std::string epsg_registry::column_text(sqlite3_stmt* statement, int column)
{
    // The buffer belongs to the statement and lasts only until it is stepped, reset or finalised,
    // hence the copy.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string epsg_registry::identifier_form(const std::string& prefix, const std::string& text, int mode)
{
    std::string copy = text;
    // Prefix "D_", text "WGS 84" and mode 4 give "D_WGS_84". An empty text comes back empty,
    // without the prefix.
    make_identifier_name(prefix, copy, mode);
    return copy;
}

} // namespace Hvl::geo2
