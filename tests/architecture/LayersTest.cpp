// The house's rule, kept by the build: every #include follows the layer table of
// docs/ARCHITECTURE.md (a folder includes itself and the folders its row names, Qt only
// where the row says so), and every source file lies in a folder the table knows.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// What one folder may include: the folders named in its row, plus the pseudo-folder "Qt" when the
// row mentions Qt; everything set means any folder is allowed.
struct Layer {
    std::set<std::string> uses;
    bool everything = false;
};

// The rows of the table under "## Layers": folder -> what it may use.
std::map<std::string, Layer> ReadTable(const std::string& doc)
{
    std::ifstream in(doc);
    std::map<std::string, Layer> table;
    std::string line;
    bool inLayers = false;
    const std::regex name("`([^`]+)`");
    while (std::getline(in, line)) {
        // Every "## " heading switches the section, so only rows under exactly "## Layers" are
        // read, and the next heading ends them.
        if (line.rfind("## ", 0) == 0) inLayers = line == "## Layers";
        if (!inLayers || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading pipe makes cells[0] the folder cell and cells[2] the third column,
        // the uses; a row with fewer than four columns is skipped.
        std::stringstream ss(line.substr(1));
        for (std::string cell; std::getline(ss, cell, '|');) cells.push_back(cell);
        if (cells.size() < 4) continue;
        std::smatch m;
        if (!std::regex_search(cells[0], m, name)) continue;
        Layer layer;
        const std::string& uses = cells[2];
        // Every backquoted name anywhere in the uses cell becomes an allowed folder, so prose
        // around the names does no harm.
        layer.everything = uses.find("everything") != std::string::npos;
        for (auto it = std::sregex_iterator(uses.begin(), uses.end(), name); it != std::sregex_iterator(); ++it)
            layer.uses.insert((*it)[1]);
        if (uses.find("Qt") != std::string::npos) layer.uses.insert("Qt");
        // A later row for the same folder replaces the earlier one.
        table[m[1]] = layer;
    }
    return table;
}

// The most specific folder of the table that holds a path ("" when none does).
std::string FolderOf(const std::map<std::string, Layer>& table, const std::string& path)
{
    std::string best;
    for (const auto& [folder, layer] : table)
        if ((path == folder || path.rfind(folder + "/", 0) == 0) && folder.size() > best.size()) best = folder;
    return best;
}

TEST(Layers, EveryIncludeFollowsTheTable)
{
    const fs::path root = PALLIMER_SOURCE_DIR;
    const auto table = ReadTable((root / "docs/ARCHITECTURE.md").string());
    // A missing or reformatted document would give an empty table and report every file, so the
    // test stops here instead.
    ASSERT_GE(table.size(), 15u) << "the table of docs/ARCHITECTURE.md was not found";

    // Quoted includes are mapped to a folder of the table; angled includes count only when the
    // name starts with Q and are all taken as "Qt", while standard and gtest headers match neither
    // pattern and are ignored.
    const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::regex angled(R"re(^\s*#\s*include\s*<(Q[A-Za-z0-9]+)>)re");
    int files = 0;
    std::vector<std::string> wrong;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // Build trees and hidden directories under the root are not descended into.
        if (it->is_directory() && (rel.rfind("build", 0) == 0 || rel[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        ++files;
        // A file in no folder of the table is reported once and its includes are not checked.
        const std::string from = FolderOf(table, rel);
        if (from.empty()) {
            wrong.push_back(rel + ": in no folder of the table");
            continue;
        }
        const Layer& layer = table.at(from);
        std::ifstream in(it->path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            std::string to;
            if (std::regex_search(line, m, quoted)) {
                const std::string inc = m[1];
                if (inc.find('/') == std::string::npos) continue;  // beside the file
                to = FolderOf(table, inc);
                if (to.empty()) {
                    wrong.push_back(rel + ":" + std::to_string(n) + ": " + inc + " is in no folder of the table");
                    continue;
                }
            } else if (std::regex_search(line, m, angled)) {
                to = "Qt";
            } else {
                continue;
            }
            // "Qt" passes only for a row that mentions Qt or allows everything.
            if (to == from || layer.everything || layer.uses.count(to)) continue;
            wrong.push_back(rel + ":" + std::to_string(n) + ": " + from + " -> " + to);
        }
    }
    // Too few files means a wrong source root; each violation is a separate failure, so one run
    // lists them all.
    EXPECT_GT(files, 300);
    for (const std::string& w : wrong) ADD_FAILURE() << w;
}

}  // namespace
