/*
 * Stores a Windows-style registry in SQLite files, one for the user root and one for the machine
 * root, and implements the Reg* calls on top of them. A call turns its HKEY into a KeyRef (hive,
 * row id, rights), locks the hive's mutex, has Hive::Ensure open the connection on first use, and
 * then runs its SQL, with SQLite results translated to Windows error codes. Handles live in a
 * process-wide table, hives in another, each under a mutex of its own. A hive's connection and its
 * cached enumeration listings may be touched only while that hive's mutex is held. Writes must
 * also drop the listings they outdate.
 */
#include "platform/win32/Registry.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

// Schema: keys(id, parent, name, name_folded) form the tree, "values"(key, name,
// name_folded, type, data) hang on it. Rows 1 and 2 of keys are the roots of the
// native and the 32-bit view; names are unique per parent by their folded
// spelling. Foreign keys cascade, so deleting a key row removes its subtree.
// AUTOINCREMENT keeps ids from being reused, so a handle of a deleted key
// never finds a newer key in its place.

namespace {

// These ids are written literally by the INSERTs in CreateSchema and tested by IsRoot, so the
// three places must change together.
constexpr sqlite3_int64 kNativeRoot = 1;
constexpr sqlite3_int64 kView32Root = 2;
// Counted in bytes and inclusive: a part of 255 bytes passes SplitPath, one of 256 is refused.
constexpr size_t kMaxKeyNameLength = 255;
constexpr int kBusyTimeoutMs = 30000;

// Selects the environment variables, the file name and the permission bits of a hive.
enum class HiveKind { User, Machine };

LONG FromSqlite(int rc)
{
    // The low byte of an extended SQLite code is its primary code, so SQLITE_BUSY_SNAPSHOT (517,
    // 0x205) is treated as SQLITE_BUSY (5). SQLITE_ROW and SQLITE_DONE count as success, which
    // lets callers pass the result of a finished step straight in; constraint violations end in
    // the default branch.
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_IOERR:
        return ERROR_CANTWRITE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Folds byte by byte, so the length stays the same. The result is stored in name_folded and
// compared by both lookups and UNIQUE constraints; changing the mapping would leave rows of
// existing hives under their old spelling, where searches no longer find them.
std::string Fold1252(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(HvlToLower1252(static_cast<BYTE>(c)));
    return folded;
}

// A prepared statement that finalises itself.
class Stmt {
public:
    // When preparing fails, m_stmt stays null and finalising it does nothing. Callers test ok()
    // before they bind or step, and take the error from prepareResult().
    Stmt(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    int prepareResult() const { return m_rc; }
    void bind(int i, sqlite3_int64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is
    // needed because callers pass temporaries such as the string returned by Fold1252.
    void bind(int i, std::string_view text)
    {
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int i, const void* data, size_t size)
    {
        // A zero-length blob, not NULL, so the column's NOT NULL holds.
        if (size == 0)
            sqlite3_bind_zeroblob(m_stmt, i, 0);
        else
            sqlite3_bind_blob(m_stmt, i, data, static_cast<int>(size), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }
    sqlite3_int64 int64(int col) { return sqlite3_column_int64(m_stmt, col); }
    // Serves TEXT and BLOB columns alike: reading as a blob gives the stored bytes without
    // conversion, and the length comes from SQLite, so embedded NULs survive. Columns count from
    // 0. A zero-length blob comes back as a null pointer and becomes an empty string.
    std::string text(int col)
    {
        // The pointer is fetched before the size, the order SQLite asks for, so that the size
        // belongs to the representation just returned.
        const void* p = sqlite3_column_blob(m_stmt, col);
        int n = sqlite3_column_bytes(m_stmt, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// A transaction that rolls back unless committed.
class Txn {
public:
    // BEGIN IMMEDIATE takes the write lock up front, so what a writer reads before its change
    // cannot be altered by another process in between. A plain BEGIN takes no lock until the first
    // read. Callers that write check begun() before going on.
    Txn(sqlite3* db, bool write) : m_db(db) { m_rc = Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    ~Txn()
    {
        if (m_rc == SQLITE_OK && !m_done)
            Exec(m_db, "ROLLBACK");
    }
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    int begun() const { return m_rc; }
    int commit()
    {
        // Set before the COMMIT because both outcomes are dealt with here: a failed COMMIT can
        // leave the transaction open, so it is rolled back at once, and the destructor must not do
        // so a second time.
        m_done = true;
        int rc = Exec(m_db, "COMMIT");
        if (rc != SQLITE_OK)
            Exec(m_db, "ROLLBACK");
        return rc;
    }

private:
    sqlite3* m_db;
    int m_rc;
    bool m_done = false;
};

// Works like mkdir -p and returns 0 or an errno value. For "/a/b" the search starts at index 1,
// past the leading slash, so the loop makes "/a" and then "/a/b", where find returns npos and ends
// it.
int MakeDirectories(const std::string& dir, mode_t mode)
{
    if (dir.empty())
        return EINVAL;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = dir.find('/', pos + 1);
        partial = dir.substr(0, next);
        if (!partial.empty() && mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
        pos = next;
    }
    // EEXIST was accepted above and may also mean a plain file of that name, so the final path is
    // checked to be a directory.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ENOTDIR;
    return 0;
}

std::string EnvOrEmpty(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// HOME wins over the password database; /tmp is the last resort when neither names a folder.
std::string HomeFolder()
{
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty())
        return home;
    if (passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir)
            return pw->pw_dir;
    return "/tmp";
}

// The first override puts both hives in the same folder, which works because HiveFile gives them
// different file names. The environment is read anew at each call, so a change takes effect the
// next time a root is resolved.
std::string HiveFolder(HiveKind kind)
{
    std::string moved = EnvOrEmpty("HVL_REGISTRY_DIR");
    if (!moved.empty())
        return moved;
    if (kind == HiveKind::User) {
        std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification demands;
        // otherwise the hive's place would depend on the current directory.
        if (config.empty() || config[0] != '/')
            config = HomeFolder() + "/.config";
        return config + "/hvl";
    }
    std::string common = EnvOrEmpty("HVL_COMMON_DATA");
    return common.empty() ? std::string("/var/lib/hvl") : common;
}

std::string HiveFile(HiveKind kind)
{
    return HiveFolder(kind) + (kind == HiveKind::User ? "/registry-user.db" : "/registry-machine.db");
}

// One hive file and this process's connection to it, opened at first use.
struct Hive {
    Hive(std::string p, HiveKind k) : path(std::move(p)), kind(k) {}
    ~Hive()
    {
        if (db)
            sqlite3_close(db);
    }
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // Opens the connection when it is not open yet. ERROR_SUCCESS with db set;
    // ERROR_FILE_NOT_FOUND when the hive does not exist and cannot be made (an
    // empty hive to readers); other codes for a broken file.
    LONG Ensure()
    {
        // The connection is kept once it is open, and so is its readOnly state. A failed attempt
        // leaves db null, so the next call starts over.
        if (db)
            return ERROR_SUCCESS;
        std::string folder = path.substr(0, path.rfind('/'));
        // The user's hive is closed to other accounts, while the machine's can be read by everyone
        // and written by its owner. The process's umask may take further bits away.
        mode_t dirMode = kind == HiveKind::User ? 0700 : 0755;
        mode_t fileMode = kind == HiveKind::User ? 0600 : 0644;
        if (MakeDirectories(folder, dirMode) == 0) {
            // Created here first so the file gets its mode; SQLite gives its
            // journal files the same mode.
            int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode);
            if (fd >= 0) {
                // Closed before SQLite opens the file: closing any descriptor of a file drops the
                // process's POSIX locks on it, including those SQLite would hold by then.
                close(fd);
                // Only a file this process may not write is opened for
                // reading; a busy or broken one is reported, and the next
                // call tries again.
                LONG status = OpenConnection(false);
                // Only ERROR_ACCESS_DENIED falls through to the read-only attempt below, which is
                // also reached when the folder or the file could not be made.
                if (status == ERROR_SUCCESS || status != ERROR_ACCESS_DENIED)
                    return status;
            }
        }
        // A file that is absent or unreadable looks the same to callers: there is no hive.
        if (access(path.c_str(), R_OK) != 0)
            return ERROR_FILE_NOT_FOUND;
        return OpenConnection(true);
    }

    // Builds the connection in a local variable and stores it in db as the last step, so other
    // methods never see one that is half set up. A writable open also creates the schema; a
    // read-only one cannot, and therefore accepts only a file that already has the keys table.
    LONG OpenConnection(bool asReadOnly)
    {
        sqlite3* conn = nullptr;
        // NOMUTEX turns off SQLite's own locking of the connection, so the hive's mutex is what
        // keeps two threads from using it together.
        int flags = (asReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
        int rc = sqlite3_open_v2(path.c_str(), &conn, flags, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands out a connection object even when opening fails, and it has to
            // be closed to free it.
            sqlite3_close(conn);
            return asReadOnly ? ERROR_FILE_NOT_FOUND : FromSqlite(rc);
        }
        // Set before the statements below so that they too wait up to 30 seconds for another
        // process's lock.
        sqlite3_busy_timeout(conn, kBusyTimeoutMs);
        sqlite3_extended_result_codes(conn, 0);
        // SQLite enforces foreign keys per connection, and the setting has no effect inside a
        // transaction, so it is made here right after opening. Without it, deleting a key would
        // leave its sub-keys and values behind as orphans.
        Exec(conn, "PRAGMA foreign_keys = ON");
        if (!asReadOnly) {
            rc = SwitchToWriteAheadLog(conn);
            if (rc == SQLITE_OK)
                rc = Exec(conn, "PRAGMA synchronous = NORMAL");
            if (rc == SQLITE_OK)
                rc = CreateSchema(conn);
            if (rc != SQLITE_OK) {
                sqlite3_close(conn);
                return FromSqlite(rc);
            }
        } else {
            Stmt st(conn, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'keys'");
            if (!st.ok() || st.step() != SQLITE_ROW) {
                sqlite3_close(conn);
                return ERROR_FILE_NOT_FOUND;
            }
        }
        db = conn;
        readOnly = asReadOnly;
        return ERROR_SUCCESS;
    }

    // Making a hive a write-ahead-log database needs the file's exclusive
    // lock, and SQLite answers busy at once there instead of waiting as it
    // does elsewhere; processes that open a new hive together would turn each
    // other away. So the switch is retried within the usual busy time-out.
    static int SwitchToWriteAheadLog(sqlite3* conn)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            int rc = Exec(conn, "PRAGMA journal_mode = WAL");
            // A busy answer is retried after a millisecond until the deadline; success and other
            // errors are returned at once.
            if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= end)
                return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs on every writable open and changes nothing in a hive that is already set up. The
    // immediate transaction makes processes opening a new hive together take turns, so none sees
    // tables without their root rows.
    static int CreateSchema(sqlite3* conn)
    {
        Txn txn(conn, true);
        if (txn.begun() != SQLITE_OK)
            return txn.begun();
        // Both roots have a NULL parent and an empty name, yet do not clash, because SQLite treats
        // NULLs as distinct in a UNIQUE constraint. OR IGNORE skips a root whose id is already
        // there.
        int rc = Exec(conn,
                      "CREATE TABLE IF NOT EXISTS keys("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
                      " name TEXT NOT NULL,"
                      " name_folded TEXT NOT NULL,"
                      " UNIQUE(parent, name_folded));"
                      "CREATE TABLE IF NOT EXISTS \"values\"("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " \"key\" INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
                      " name TEXT NOT NULL,"
                      " name_folded TEXT NOT NULL,"
                      " type INTEGER NOT NULL,"
                      " data BLOB NOT NULL,"
                      " UNIQUE(\"key\", name_folded));"
                      "INSERT OR IGNORE INTO keys(id, parent, name, name_folded) VALUES (1, NULL, '', '');"
                      "INSERT OR IGNORE INTO keys(id, parent, name, name_folded) VALUES (2, NULL, '', '');");
        if (rc != SQLITE_OK)
            return rc;
        return txn.commit();
    }

    // Enumeration listings: the row ids of one key's sub-keys or values in
    // enumeration order, kept while nothing changed them, so that a walk over
    // index 0, 1, 2 ... reads the listing once instead of skipping ahead anew
    // at every index. A write through this connection forgets what it
    // touched; a commit by any other connection (the hive's data version
    // moved) forgets them all. A few are kept for walks nested in walks.
    struct Listing {
        // A listing is identified by the key's id together with values, which tells its value
        // listing from its sub-key listing. rows[i] is the row id at enumeration index i.
        sqlite3_int64 key;
        bool values;
        std::vector<sqlite3_int64> rows;
    };
    static constexpr size_t kMaxListings = 16;

    // The pointer holds only until listings next changes, since adding or erasing may move the
    // elements.
    Listing* FindListing(sqlite3_int64 key, bool values)
    {
        for (Listing& l : listings)
            if (l.key == key && l.values == values)
                return &l;
        return nullptr;
    }
    Listing& AddListing(sqlite3_int64 key, bool values, std::vector<sqlite3_int64> rows)
    {
        // The list is in order of insertion, so the front is the listing added longest ago, not
        // the one used longest ago. Losing one costs a fresh read at the next index above 0.
        if (listings.size() >= kMaxListings)
            listings.erase(listings.begin());
        listings.push_back(Listing{key, values, std::move(rows)});
        return listings.back();
    }
    void ForgetListing(sqlite3_int64 key, bool values)
    {
        std::erase_if(listings, [&](const Listing& l) { return l.key == key && l.values == values; });
    }
    void ForgetListings() { listings.clear(); }

    // Inside a read transaction: forgets every listing when another
    // connection committed since the last look.
    int CheckDataVersion()
    {
        // data_version moves when another connection commits, but not for commits of this one.
        // That is why the write operations have to call ForgetListing or ForgetListings
        // themselves.
        Stmt st(db, "PRAGMA data_version");
        int rc = st.ok() ? st.step() : st.prepareResult();
        if (rc != SQLITE_ROW)
            return rc;
        sqlite3_int64 version = st.int64(0);
        if (version != dataVersion) {
            ForgetListings();
            dataVersion = version;
        }
        return SQLITE_OK;
    }

    const std::string path;
    const HiveKind kind;
    std::mutex mutex;
    sqlite3* db = nullptr;
    bool readOnly = false;
    std::vector<Listing> listings;
    // No version has been seen yet; the first check then clears a list that is still empty and
    // records the real number.
    sqlite3_int64 dataVersion = -1;
};

// The hives of the files the environment names now; each file is opened
// once per process however often it is named.
std::mutex g_hivesMutex;
// Weak references, so this map does not keep a hive open. It lets a path that is named again find
// the hive that open handles still use, instead of opening the file a second time.
std::map<std::string, std::weak_ptr<Hive>> g_hives;
// Index 0 is the user's hive, 1 the machine's. These strong references keep the current
// connections open between calls, even with no handle left.
std::shared_ptr<Hive> g_current[2];

std::shared_ptr<Hive> CurrentHive(HiveKind kind)
{
    std::string path = HiveFile(kind);
    std::lock_guard<std::mutex> lock(g_hivesMutex);
    std::shared_ptr<Hive>& current = g_current[kind == HiveKind::User ? 0 : 1];
    // If the environment moved from folder A to folder B and back while a handle on A stayed open,
    // the lookup below finds the Hive of A again through its weak reference.
    if (current && current->path == path)
        return current;
    std::shared_ptr<Hive> hive = g_hives[path].lock();
    if (!hive) {
        hive = std::make_shared<Hive>(path, kind);
        g_hives[path] = hive;
    }
    // Replacing the old entry gives up its reference; that hive is closed once the last KeyRef
    // holding it is gone.
    current = hive;
    return hive;
}

// What a handle stands for.
struct KeyRef {
    // Sharing ownership keeps the hive and its mutex alive while a handle or a running operation
    // refers to them, even after the environment names another file.
    std::shared_ptr<Hive> hive;
    sqlite3_int64 id = 0;
    // The rights asked for at opening, without the view flags. Prepare and OpenOrCreate test
    // operations against them.
    REGSAM access = 0;
    bool predefined = false;
};

std::mutex g_handlesMutex;
std::unordered_map<uintptr_t, KeyRef> g_handles;
// Values only go up, 0x10000, 0x10008 and so on, so a closed handle is not given out again and
// later use of it yields ERROR_INVALID_HANDLE.
uintptr_t g_nextHandle = 0x10000;

bool IsUserRoot(HKEY key) { return key == HKEY_CURRENT_USER; }
bool IsMachineRoot(HKEY key) { return key == HKEY_LOCAL_MACHINE; }

// view32 applies to the machine's root only.
LONG ResolveKey(HKEY key, REGSAM desired, KeyRef& ref)
{
    // The predefined roots are not in the handle table. They resolve through the environment at
    // each call and carry full rights.
    if (IsUserRoot(key) || IsMachineRoot(key)) {
        bool machine = IsMachineRoot(key);
        ref.hive = CurrentHive(machine ? HiveKind::Machine : HiveKind::User);
        ref.id = (machine && (desired & KEY_WOW64_32KEY)) ? kView32Root : kNativeRoot;
        ref.access = KEY_ALL_ACCESS;
        ref.predefined = true;
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_handles.end())
        return ERROR_INVALID_HANDLE;
    // Copied out under the lock, so another thread may close the handle without disturbing an
    // operation already under way. The desired flags play no part here, as the id already settled
    // the view when the key was opened.
    ref = it->second;
    return ERROR_SUCCESS;
}

// OpenOrCreate calls this with the hive's mutex held, so code holding g_handlesMutex must not go
// on to lock a hive. ResolveKey keeps to that by releasing its lock before returning.
HKEY NewHandle(const KeyRef& ref)
{
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    uintptr_t value = g_nextHandle;
    g_nextHandle += 8;
    g_handles[value] = ref;
    return reinterpret_cast<HKEY>(value);
}

// Splits "A\B" into "A" and "B"; a null or empty path gives no parts and means the key itself. A
// leading, doubled or trailing backslash produces an empty part and is refused: "A\" yields "A"
// and then "".
LONG SplitPath(LPCSTR subKey, std::vector<std::string>& parts)
{
    parts.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string_view rest(subKey);
    for (;;) {
        size_t sep = rest.find('\\');
        std::string_view part = rest.substr(0, sep);
        if (part.empty() || part.size() > kMaxKeyNameLength)
            return ERROR_BAD_PATHNAME;
        parts.emplace_back(part);
        if (sep == std::string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(sep + 1);
    }
}

std::string_view ValueName(LPCSTR name) { return name ? std::string_view(name) : std::string_view(); }

// Steps of the operations; each runs with the hive's mutex held.

LONG KeyAlive(sqlite3* db, sqlite3_int64 id)
{
    // A handle outlives its key's row when the key is deleted through another handle or by another
    // process, and this is how that shows: no row means ERROR_KEY_DELETED.
    Stmt st(db, "SELECT 1 FROM keys WHERE id = ?");
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, id);
    int rc = st.step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
}

// The child of parent with that name: ERROR_SUCCESS with id, or
// ERROR_FILE_NOT_FOUND.
LONG FindChild(sqlite3* db, sqlite3_int64 parent, const std::string& name, sqlite3_int64& id)
{
    Stmt st(db, "SELECT id FROM keys WHERE parent = ? AND name_folded = ?");
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, parent);
    st.bind(2, Fold1252(name));
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        id = st.int64(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : FromSqlite(rc);
}

// Follows the parts down from start, leaving the last key reached in id, which has meaning only on
// success. A deleted start gives ERROR_KEY_DELETED, a part that does not exist
// ERROR_FILE_NOT_FOUND.
LONG Walk(sqlite3* db, sqlite3_int64 start, const std::vector<std::string>& parts, sqlite3_int64& id)
{
    LONG status = KeyAlive(db, start);
    if (status != ERROR_SUCCESS)
        return status;
    id = start;
    for (const std::string& part : parts) {
        status = FindChild(db, id, part, id);
        if (status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}

LONG HasChildren(sqlite3* db, sqlite3_int64 id, bool& has)
{
    Stmt st(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, id);
    int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return FromSqlite(rc);
    has = rc == SQLITE_ROW;
    return ERROR_SUCCESS;
}

// The SQL must take the id as its single parameter. Deleting no row is a success as well, because
// the step still ends in SQLITE_DONE.
LONG DeleteRow(sqlite3* db, const char* sql, sqlite3_int64 id)
{
    Stmt st(db, sql);
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, id);
    return FromSqlite(st.step());
}

bool IsRoot(sqlite3_int64 id) { return id == kNativeRoot || id == kView32Root; }

// Asking for any of these on a hive that cannot be written fails when the key is opened, not at
// the first write. KEY_ALL_ACCESS includes some of them, so it is refused there too.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | 0x00040000u /*WRITE_DAC*/ |
                                0x00080000u /*WRITE_OWNER*/;

// Walks the path in one transaction, inserting the parts that do not exist if create is set, and
// registers a handle only after the commit. An early return rolls back, so a path is created whole
// or not at all. With "A\B\C" and only A present, A is found, B and C are inserted, and the
// disposition is REG_CREATED_NEW_KEY.
LONG OpenOrCreate(HKEY key, LPCSTR subKey, REGSAM desired, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if ((desired & KEY_WOW64_32KEY) && (desired & KEY_WOW64_64KEY))
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    LONG status = SplitPath(subKey, parts);
    if (status != ERROR_SUCCESS)
        return status;
    KeyRef parent;
    status = ResolveKey(key, desired, parent);
    if (status != ERROR_SUCCESS)
        return status;

    Hive& hive = *parent.hive;
    std::lock_guard<std::mutex> lock(hive.mutex);
    status = hive.Ensure();
    if (status == ERROR_FILE_NOT_FOUND && parts.empty() && parent.predefined) {
        // The root of a hive that does not exist yet: an empty key.
    } else if (status == ERROR_FILE_NOT_FOUND) {
        // Ensure already tried to make the file, so creating a key here fails for want of access.
        return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    } else if (status != ERROR_SUCCESS) {
        return status;
    }
    bool writable = hive.db && !hive.readOnly;
    if (!writable && (desired & kWriteRights))
        return ERROR_ACCESS_DENIED;

    // With no hive the handle still gets the root's id, 1 or 2. CreateSchema gives the roots those
    // ids in each hive, so the handle fits once the file exists.
    sqlite3_int64 id = parent.id;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (hive.db) {
        // Taking the write lock before the first lookup keeps another process from inserting the
        // same name between FindChild and the INSERT.
        Txn txn(hive.db, create && writable);
        if (txn.begun() != SQLITE_OK)
            return FromSqlite(txn.begun());
        status = KeyAlive(hive.db, id);
        if (status != ERROR_SUCCESS)
            return status;
        for (size_t i = 0; i < parts.size(); ++i) {
            status = FindChild(hive.db, id, parts[i], id);
            if (status == ERROR_FILE_NOT_FOUND && create) {
                if (!writable)
                    return ERROR_ACCESS_DENIED;
                // The handle's rights speak for its own key, so they matter only when the first
                // part is the one to be created; later parts go below keys found or made on the
                // way.
                if (i == 0 && !parent.predefined && !(parent.access & KEY_CREATE_SUB_KEY))
                    return ERROR_ACCESS_DENIED;
                // Done while id is still the parent whose sub-keys change. If the transaction is
                // rolled back, the only loss is a listing that has to be read again.
                hive.ForgetListing(id, false);
                Stmt st(hive.db, "INSERT INTO keys(parent, name, name_folded) VALUES (?, ?, ?)");
                if (!st.ok())
                    return FromSqlite(st.prepareResult());
                st.bind(1, id);
                st.bind(2, parts[i]);
                st.bind(3, Fold1252(parts[i]));
                int rc = st.step();
                if (rc != SQLITE_DONE)
                    return FromSqlite(rc);
                // The new key becomes the parent of the next part.
                id = sqlite3_last_insert_rowid(hive.db);
                outcome = REG_CREATED_NEW_KEY;
                continue;
            }
            if (status != ERROR_SUCCESS)
                return status;
        }
        int rc = txn.commit();
        if (rc != SQLITE_OK)
            return FromSqlite(rc);
    }

    KeyRef opened;
    opened.hive = parent.hive;
    // predefined stays false, so opening a root with an empty path gives an ordinary handle,
    // limited to the rights asked for.
    opened.id = id;
    opened.access = desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    *result = NewHandle(opened);
    if (disposition)
        *disposition = outcome;
    return ERROR_SUCCESS;
}

// Resolves a handle for an operation needing the rights, with the hive open.
// On ERROR_FILE_NOT_FOUND from the hive, missing is set: the hive does not
// exist, so the key is an empty root.
LONG Prepare(HKEY key, REGSAM needed, KeyRef& ref, std::unique_lock<std::mutex>& lock, bool& missing)
{
    missing = false;
    // Passing 0 means a predefined machine root stands for the native view here. Work on the
    // 32-bit view needs a handle opened with KEY_WOW64_32KEY.
    LONG status = ResolveKey(key, 0, ref);
    if (status != ERROR_SUCCESS)
        return status;
    // Every bit in needed must have been granted; a needed of 0 accepts any valid handle.
    if ((ref.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    // The lock belongs to the caller and stays held for the rest of its operation.
    lock = std::unique_lock<std::mutex>(ref.hive->mutex);
    status = ref.hive->Ensure();
    if (status == ERROR_FILE_NOT_FOUND) {
        // The result is success but db is null, so callers have to test missing before they run a
        // statement.
        missing = true;
        return ERROR_SUCCESS;
    }
    return status;
}

// As Prepare, for a write: the hive must exist and be writable.
LONG PrepareWrite(HKEY key, REGSAM needed, KeyRef& ref, std::unique_lock<std::mutex>& lock)
{
    bool missing = false;
    LONG status = Prepare(key, needed, ref, lock, missing);
    if (status != ERROR_SUCCESS)
        return status;
    if (missing || ref.hive->readOnly)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Copies a stored value out with the Windows buffer rules.
LONG DeliverValue(DWORD storedType, const std::string& bytes, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = storedType;
    DWORD needed = static_cast<DWORD>(bytes.size());
    // Without a data buffer this is a size query, and size itself may be null if only the type is
    // wanted.
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    // With 10 bytes stored and room for 4, size becomes 10, nothing is copied and the result is
    // ERROR_MORE_DATA; the type has already been written. The bytes go out as stored, with no
    // terminator added to strings.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition)
{
    (void)reserved;
    (void)keyClass;
    (void)security;
    // Keys are rows in a file and last beyond the process, so no other kind of key can be asked
    // for.
    if (options != REG_OPTION_NON_VOLATILE)
        return ERROR_INVALID_PARAMETER;
    return OpenOrCreate(key, subKey, desired, true, result, disposition);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    (void)options;
    return OpenOrCreate(key, subKey, desired, false, result, nullptr);
}

LONG RegCloseKey(HKEY key)
{
    if (IsUserRoot(key) || IsMachineRoot(key))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    // The entry's share of the hive goes with it. Closing the same handle twice gives
    // ERROR_INVALID_HANDLE the second time.
    return g_handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    // Declared after ref so that it is destroyed first: the mutex must be unlocked before ref
    // gives up what may be the last reference to the hive that contains it. The other operations
    // keep the same order.
    std::unique_lock<std::mutex> lock;
    bool missing = false;
    LONG status = Prepare(key, KEY_QUERY_VALUE, ref, lock, missing);
    if (status != ERROR_SUCCESS)
        return status;
    if (missing)
        return ERROR_FILE_NOT_FOUND;
    sqlite3* db = ref.hive->db;
    Stmt st(db, "SELECT type, data FROM \"values\" WHERE \"key\" = ? AND name_folded = ?");
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, ref.id);
    st.bind(2, Fold1252(ValueName(valueName)));
    int rc = st.step();
    // Values vanish with their key through the cascade, so finding no row can mean either that the
    // value is absent or that the key is gone; KeyAlive tells the two apart.
    if (rc == SQLITE_DONE) {
        status = KeyAlive(db, ref.id);
        return status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : status;
    }
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    return DeliverValue(static_cast<DWORD>(st.int64(0)), st.text(1), type, data, size);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    (void)reserved;
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    std::unique_lock<std::mutex> lock;
    LONG status = PrepareWrite(key, KEY_SET_VALUE, ref, lock);
    if (status != ERROR_SUCCESS)
        return status;
    sqlite3* db = ref.hive->db;
    Txn txn(db, true);
    if (txn.begun() != SQLITE_OK)
        return FromSqlite(txn.begun());
    // Inserting below a deleted key would break the foreign key and surface as ERROR_GEN_FAILURE;
    // checking first yields ERROR_KEY_DELETED.
    status = KeyAlive(db, ref.id);
    if (status != ERROR_SUCCESS)
        return status;
    ref.hive->ForgetListing(ref.id, true);
    std::string_view name = ValueName(valueName);
    // An update in place keeps the row's id, and so the value's position in the enumeration, along
    // with the spelling it was first stored under. Setting "Size" and later "SIZE" leaves one
    // value named "Size" with the newer type and data.
    Stmt st(db,
            "INSERT INTO \"values\"(\"key\", name, name_folded, type, data) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT(\"key\", name_folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, ref.id);
    st.bind(2, name);
    st.bind(3, Fold1252(name));
    st.bind(4, static_cast<sqlite3_int64>(type));
    st.bindBlob(5, data, size);
    int rc = st.step();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    return FromSqlite(txn.commit());
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    KeyRef ref;
    std::unique_lock<std::mutex> lock;
    bool missing = false;
    LONG status = Prepare(key, KEY_SET_VALUE, ref, lock, missing);
    if (status != ERROR_SUCCESS)
        return status;
    if (missing)
        return ERROR_FILE_NOT_FOUND;
    sqlite3* db = ref.hive->db;
    ref.hive->ForgetListing(ref.id, true);
    // A single statement is a transaction of its own in SQLite, so none is opened here.
    Stmt st(db, "DELETE FROM \"values\" WHERE \"key\" = ? AND name_folded = ?");
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    st.bind(1, ref.id);
    st.bind(2, Fold1252(ValueName(valueName)));
    int rc = st.step();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    // Counts the rows removed by the DELETE just run; with none removed, KeyAlive separates a
    // deleted key from an absent value.
    if (sqlite3_changes(db) > 0)
        return ERROR_SUCCESS;
    status = KeyAlive(db, ref.id);
    if (status != ERROR_SUCCESS)
        return status;
    return ref.hive->readOnly ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
}

namespace {

// Deletes the key below key at subKey: the key itself (keepKey false, which
// needs it to have no sub-keys unless tree is set) or only its contents.
LONG DeleteKeyCommon(HKEY key, LPCSTR subKey, REGSAM needed, bool tree, bool keepKey)
{
    std::vector<std::string> parts;
    LONG status = SplitPath(subKey, parts);
    if (status != ERROR_SUCCESS)
        return status;
    KeyRef ref;
    std::unique_lock<std::mutex> lock;
    bool missing = false;
    status = Prepare(key, needed, ref, lock, missing);
    if (status != ERROR_SUCCESS)
        return status;
    // Emptying a root that does not exist leaves nothing to do, whereas a key to be deleted cannot
    // be found.
    if (missing)
        return parts.empty() && keepKey ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    sqlite3* db = ref.hive->db;
    if (ref.hive->readOnly) {
        // The path is walked even though nothing can be deleted, so that an absent key is reported
        // as such and only an existing one as denied.
        sqlite3_int64 probe = 0;
        status = Walk(db, ref.id, parts, probe);
        return status == ERROR_SUCCESS ? ERROR_ACCESS_DENIED : status;
    }
    Txn txn(db, true);
    if (txn.begun() != SQLITE_OK)
        return FromSqlite(txn.begun());
    // A whole subtree and its parent's listing may change.
    ref.hive->ForgetListings();
    sqlite3_int64 target = 0;
    status = Walk(db, ref.id, parts, target);
    if (status != ERROR_SUCCESS)
        return status;
    if (keepKey) {
        // Removes the direct sub-keys, and the cascade takes everything below them. The key's own
        // values hang on the row that stays, so they need the second statement.
        status = DeleteRow(db, "DELETE FROM keys WHERE parent = ?", target);
        if (status == ERROR_SUCCESS)
            status = DeleteRow(db, "DELETE FROM \"values\" WHERE \"key\" = ?", target);
    } else {
        // Tested by id, not by the predefined flag, because a handle opened on a root with an
        // empty path refers to the same row.
        if (IsRoot(target))
            return ERROR_ACCESS_DENIED;
        // Without this test the cascade would silently take the sub-keys along.
        if (!tree) {
            bool has = false;
            status = HasChildren(db, target, has);
            if (status != ERROR_SUCCESS)
                return status;
            if (has)
                return ERROR_ACCESS_DENIED;
        }
        status = DeleteRow(db, "DELETE FROM keys WHERE id = ?", target);
    }
    if (status != ERROR_SUCCESS)
        return status;
    return FromSqlite(txn.commit());
}

} // namespace

// An empty path, unlike a null one, names the key of the handle itself. If that key is deleted the
// handle stays in the table, and operations on it then report ERROR_KEY_DELETED.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return DeleteKeyCommon(key, subKey, 0, false, false);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    // Without a path the key is emptied but kept; with one, the named key goes together with all
    // below it.
    if (!subKey || !*subKey) {
        KeyRef ref;
        LONG status = ResolveKey(key, 0, ref);
        if (status != ERROR_SUCCESS)
            return status;
        REGSAM needed = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | (ref.predefined ? 0 : KEY_SET_VALUE);
        return DeleteKeyCommon(key, nullptr, needed, true, true);
    }
    return DeleteKeyCommon(key, subKey, 0, true, false);
}

namespace {

// The statements of one kind of enumeration. Each takes the key's id as its
// parameter, row the id of a listed row; first and row give the same columns.
struct EnumQueries {
    // Chooses which of the key's two listings in the hive's cache these statements belong to.
    bool values;
    const char* list;  // the ids of the key's rows, in enumeration order
    const char* first; // the row at index 0
    const char* row;   // a row by its id
};

// Sub-keys come in the order of their folded names, so inserting or deleting one can shift the
// indexes after it. list and first must sort alike, or index 0 would name a different row
// depending on whether a listing is cached.
const EnumQueries kSubKeyQueries{
    false,
    "SELECT id FROM keys WHERE parent = ? ORDER BY name_folded, id",
    "SELECT name FROM keys WHERE parent = ? ORDER BY name_folded, id LIMIT 1",
    "SELECT name FROM keys WHERE id = ?",
};

// Values come in the order they were first set, since replacing a value's data keeps its row id.
const EnumQueries kValueQueries{
    true,
    "SELECT id FROM \"values\" WHERE \"key\" = ? ORDER BY id",
    "SELECT name, type, data FROM \"values\" WHERE \"key\" = ? ORDER BY id LIMIT 1",
    "SELECT name, type, data FROM \"values\" WHERE id = ?",
};

// The index-th row of a key's enumeration as the hive stands now, handed to
// the reader while the hive's lock and a read transaction hold.
// ERROR_NO_MORE_ITEMS past the last row or for a key that does not exist yet.
// Index 0 without a listing is read directly: a loop that takes the first
// sub-key and deletes it would otherwise list the key anew at every turn.
template <class Reader>
LONG ReadEnumeratedRow(HKEY key, REGSAM access, const EnumQueries& queries, DWORD index, Reader&& read)
{
    KeyRef ref;
    std::unique_lock<std::mutex> lock;
    bool missing = false;
    LONG status = Prepare(key, access, ref, lock, missing);
    if (status != ERROR_SUCCESS)
        return status;
    if (missing)
        return ERROR_NO_MORE_ITEMS;
    Hive& hive = *ref.hive;
    sqlite3* db = hive.db;
    // Only reads happen here, so nothing is committed; the destructor's rollback ends the snapshot
    // after the statements declared later have been finalised.
    Txn txn(db, false);
    // Besides checking the key, this first SELECT fixes the snapshot of the deferred transaction,
    // so the data version and the rows read below describe the same state of the hive.
    status = KeyAlive(db, ref.id);
    if (status != ERROR_SUCCESS)
        return status;
    int rc = hive.CheckDataVersion();
    if (rc != SQLITE_OK)
        return FromSqlite(rc);
    Hive::Listing* listing = hive.FindListing(ref.id, queries.values);
    // For a key with three sub-keys and no listing, index 0 uses the first query, index 1 reads
    // all three ids, index 2 takes its id from that listing, and index 3 is past its end.
    if (!listing && index > 0) {
        Stmt list(db, queries.list);
        if (!list.ok())
            return FromSqlite(list.prepareResult());
        list.bind(1, ref.id);
        std::vector<sqlite3_int64> rows;
        while ((rc = list.step()) == SQLITE_ROW)
            rows.push_back(list.int64(0));
        if (rc != SQLITE_DONE)
            return FromSqlite(rc);
        listing = &hive.AddListing(ref.id, queries.values, std::move(rows));
    }
    if (listing && index >= listing->rows.size())
        return ERROR_NO_MORE_ITEMS;
    Stmt st(db, listing ? queries.row : queries.first);
    if (!st.ok())
        return FromSqlite(st.prepareResult());
    // The parameter changes its meaning with the statement: a row id for row, the key's id for
    // first.
    st.bind(1, listing ? listing->rows[index] : ref.id);
    rc = st.step();
    // For the first query this means the key has no rows at all.
    if (rc == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    return read(st);
}

} // namespace

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWrite)
{
    if (!name || !nameLength || reserved)
        return ERROR_INVALID_PARAMETER;
    return ReadEnumeratedRow(
        key, KEY_ENUMERATE_SUB_KEYS, kSubKeyQueries, index,
        [&](Stmt& st) -> LONG {
            std::string found = st.text(0);
            // nameLength comes in as the room including the NUL and goes out as the length without
            // it: "Setup" needs at least 6 and reports 5. On ERROR_MORE_DATA it is left as it was.
            if (found.size() + 1 > *nameLength)
                return ERROR_MORE_DATA;
            std::memcpy(name, found.c_str(), found.size() + 1);
            *nameLength = static_cast<DWORD>(found.size());
            // The schema holds neither classes nor write times, so these outputs are given as
            // empty and zero.
            if (keyClass && classLength && *classLength > 0)
                keyClass[0] = '\0';
            if (classLength)
                *classLength = 0;
            if (lastWrite)
                *lastWrite = FILETIME{0, 0};
            return ERROR_SUCCESS;
        });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD size)
{
    if (!name || !nameLength || reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    return ReadEnumeratedRow(
        key, KEY_QUERY_VALUE, kValueQueries, index,
        [&](Stmt& st) -> LONG {
            std::string found = st.text(0);
            std::string bytes = st.text(2);
            // When the name does not fit, the data size is still reported, but neither name nor
            // data is copied. If only the data does not fit, the name has been written by the time
            // DeliverValue returns ERROR_MORE_DATA.
            if (found.size() + 1 > *nameLength) {
                if (size)
                    *size = static_cast<DWORD>(bytes.size());
                return ERROR_MORE_DATA;
            }
            std::memcpy(name, found.c_str(), found.size() + 1);
            *nameLength = static_cast<DWORD>(found.size());
            return DeliverValue(static_cast<DWORD>(st.int64(1)), bytes, type, data, size);
        });
}

// Climbs from key towards its root and looks for ancestor on the way; a key counts as within
// itself. With the chain 9, 5, 1, key 9 is within 5, while for ancestor 7 the climb passes the
// root and the answer stays FALSE.
LONG HvlRegKeyIsWithin(HKEY key, HKEY ancestor, BOOL* within)
{
    if (within == nullptr)
        return ERROR_INVALID_PARAMETER;
    *within = FALSE;
    KeyRef inner;
    KeyRef outer;
    LONG status = ResolveKey(key, 0, inner);
    if (status == ERROR_SUCCESS)
        status = ResolveKey(ancestor, 0, outer);
    if (status != ERROR_SUCCESS)
        return status;
    // Row ids are unique only inside one file, so keys of different hives cannot be compared by
    // id.
    if (inner.hive->path != outer.hive->path)
        return ERROR_SUCCESS;
    std::unique_lock<std::mutex> lock(inner.hive->mutex);
    status = inner.hive->Ensure();
    if (status == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return status;
    // Up the parent links; a tree is never deeper than its key count.
    sqlite3_int64 id = inner.id;
    // The bound makes the loop end even if the parent links of a damaged file form a circle.
    for (int steps = 0; steps < 1000000; ++steps) {
        if (id == outer.id) {
            *within = TRUE;
            return ERROR_SUCCESS;
        }
        // A root's NULL parent is turned into -1, which marks the end of the climb because the ids
        // of real rows are positive.
        Stmt st(inner.hive->db, "SELECT IFNULL(parent, -1) FROM keys WHERE id = ?");
        if (!st.ok())
            return FromSqlite(st.prepareResult());
        st.bind(1, id);
        const int rc = st.step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
        id = st.int64(0);
        if (id < 0)
            return ERROR_SUCCESS;
    }
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    KeyRef ref;
    std::unique_lock<std::mutex> lock;
    bool missing = false;
    LONG status = Prepare(key, 0, ref, lock, missing);
    if (status != ERROR_SUCCESS || missing)
        return status;
    // Commits already stand in the write-ahead log; this copies them into the main file as far as
    // that goes without waiting for other connections. The outcome does not affect the result.
    if (!ref.hive->readOnly)
        sqlite3_wal_checkpoint_v2(ref.hive->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return ERROR_SUCCESS;
}

// Gives the path the environment names at this moment, without creating or opening the file;
// handles opened earlier may belong to another one. For a key that is not a predefined root the
// result is empty.
std::string HvlRegistryHivePath(HKEY root)
{
    if (IsUserRoot(root))
        return HiveFile(HiveKind::User);
    if (IsMachineRoot(root))
        return HiveFile(HiveKind::Machine);
    return std::string();
}
