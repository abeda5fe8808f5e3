// The installer as a screen reader reads it: each page's tree through the desktop's
// accessibility service (AT-SPI), read by an outside client while the installer runs in
// this process, and what the client hears while it installs. Runs only inside an
// accessibility session (tests/support/a11y-session.sh starts one; CTest runs these tests
// that way); elsewhere it is skipped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/setup/InstallerFixture.h"

namespace {

const std::string kProbe = std::string(PALLIMER_SOURCE_DIR) + "/tests/support/atspi_probe.py";

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char c = s[++i];
        out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        f.push_back(Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) return f;
        start = tab + 1;
    }
}

// The client, a process of its own. While it runs, this process goes on handling its
// events, for the client's questions are answered by the installer's event loop: its
// output is polled with a deadline, as nothing else says when it has finished.
class Client {
public:
    explicit Client(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60))
        : deadline_(std::chrono::steady_clock::now() + limit)
    {
        int out[2], in[2];
        if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(in[0], 0);
            close(out[0]);
            close(in[1]);
            std::vector<char*> argv;
            std::string python = "/usr/bin/python3";
            argv.push_back(python.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        out_ = out[0];
        in_ = in[1];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~Client()
    {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Reads until a line equal to `line` arrives (true) or the output ends.
    bool WaitForLine(const std::string& line)
    {
        for (;;) {
            size_t nl;
            while ((nl = buffer_.find('\n', scanned_)) != std::string::npos) {
                std::string got = buffer_.substr(scanned_, nl - scanned_);
                scanned_ = nl + 1;
                if (got == line) return true;
            }
            if (!Pump()) return false;
        }
    }
    // Closes the client's input and reads all it prints until it ends.
    std::vector<std::string> Finish()
    {
        if (in_ >= 0) close(in_);
        in_ = -1;
        while (Pump()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        done_ = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client failed:\n" << buffer_;
        std::vector<std::string> lines;
        size_t start = 0, nl;
        while ((nl = buffer_.find('\n', start)) != std::string::npos) {
            lines.push_back(buffer_.substr(start, nl - start));
            start = nl + 1;
        }
        return lines;
    }

private:
    // One round: the installer's events, then what the client printed. False at the end
    // of the output or after the deadline.
    bool Pump()
    {
        if (std::chrono::steady_clock::now() > deadline_) {
            ADD_FAILURE() << "the client did not finish in time";
            return false;
        }
        VclDriver::ProcessEvents();
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) return true;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n > 0) buffer_.append(chunk, size_t(n));
        return n != 0;
    }

    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    bool done_ = false;
    std::string buffer_;
    size_t scanned_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

struct Node {
    int depth = 0;
    std::string role, name, states, value, text;
    bool Showing() const { return states.find("showing") != std::string::npos; }
};

// The installer's tree as the client reads it now.
std::vector<Node> ReadTree()
{
    Client c({kProbe, "tree", std::to_string(getpid())});
    std::vector<Node> nodes;
    for (const std::string& line : c.Finish()) {
        std::vector<std::string> f = Fields(line);
        if (f.size() < 6) continue;
        nodes.push_back({std::stoi(f[0]), f[1], f[2], f[3], f[4], f[5]});
    }
    return nodes;
}

// Every node the user can perceive now, as "role: name".
std::string Showing(const std::vector<Node>& nodes)
{
    std::string out;
    for (const Node& n : nodes)
        if (n.Showing() || n.depth == 0) out += n.role + ": " + n.name + "\n";
    return out;
}

const Node* Find(const std::vector<Node>& nodes, const std::string& role, const std::string& name)
{
    for (const Node& n : nodes)
        if (n.role == role && n.name == name && n.Showing()) return &n;
    return nullptr;
}

#define EXPECT_SHOWN(nodes, role, name) \
    EXPECT_NE(Find(nodes, role, name), nullptr) << role << " '" << name << "' not among:\n" << Showing(nodes)

class ScreenReader : public Installer {
protected:
    void SetUp() override
    {
        if (!std::getenv("PALLIMER_ATSPI")) GTEST_SKIP() << "needs an accessibility session (a11y-session.sh)";
        Installer::SetUp();
    }
};

TEST_F(ScreenReader, ReadsEveryPageTheDialogsAndTheProgress)
{
    // It listens for as long as the whole walk takes.
    Client listener({kProbe, "listen", std::to_string(getpid())}, std::chrono::seconds(240));
    ASSERT_TRUE(listener.WaitForLine("ready"));
    std::vector<Node> welcome, licence, destination, question, chooser, ready, finished;
    // While it installs the installer handles no events, so a reader's questions wait;
    // here it is asked as each file begins (the extraction's progress) and at the
    // loading gauge's and the shortcut steps' sleeps, which is when it could answer.
    std::vector<std::vector<Node>> loading, perFile, perStep;
    std::vector<std::string> written;
    int sleeps = 0;
    TSleepHook previous = SetSleepHook([&](DWORD) {
        ++sleeps;
        if (sleeps == 2 || sleeps == 51 || sleeps == 101) loading.push_back(ReadTree());
        if (CurrentPage == 4) perStep.push_back(ReadTree());
    });
    Run({
        [&](TCustomForm*) {
            welcome = ReadTree();
            Next();
            licence = ReadTree();
            Next();
            destination = ReadTree();
            Cancel();  // read in the step below, answered No
            VclDriver::Click(Form3->Button4);  // the chooser, read below and cancelled
            Next();
            ready = ReadTree();
            TProgressEvent original = Form3->LZHBatch1->OnProgress;
            Form3->LZHBatch1->OnProgress = [&, original](TObject* sender, const std::string& file, int32_t a,
                                                          int32_t b, int32_t c, int32_t d, bool& cancel) {
                original(sender, file, a, b, c, d, cancel);
                if (!written.empty() && written.back() == file) return;
                written.push_back(file);
                perFile.push_back(ReadTree());
            };
            Next();  // installs
            finished = ReadTree();
            Next();
        },
        [&](TCustomForm* dialog) {
            question = ReadTree();
            VclDriver::Click(dialog->FindComponent("No") ? static_cast<TControl*>(dialog->FindComponent("No"))
                                                         : dialog);
        },
        [&](TCustomForm*) {
            chooser = ReadTree();
            VclDriver::Click(Form5->Button2);
        },
    });
    SetSleepHook(previous);
    std::vector<std::string> heard = listener.Finish();

    // The application by its title; the wizard a dialog named by its caption over the
    // background window.
    ASSERT_FALSE(welcome.empty());
    EXPECT_EQ(welcome[0].role, "application");
    EXPECT_EQ(welcome[0].name, "Tessaly v1.1 Pallimer");
    EXPECT_SHOWN(welcome, "dialog", "Tessaly v1.1 Pallimer");
    EXPECT_SHOWN(welcome, "label", "Welcome to the Tessaly v1.1 Pallimer. This will install Tessaly v1.1 on your computer.");
    EXPECT_SHOWN(welcome, "label",
                 "It is strongly recommended that you exit all Windows programs before running this Pallimer program.");
    EXPECT_SHOWN(welcome, "push button", "Next >");
    EXPECT_SHOWN(welcome, "push button", "Cancel");
    EXPECT_EQ(Find(welcome, "push button", "Browse..."), nullptr) << "a button of a hidden page is perceived";

    // The licence is readable in full.
    bool licenceRead = false;
    for (const Node& n : licence)
        if (n.Showing() && n.role == "text" && n.text.find("=====") != std::string::npos && n.text.size() > 1000)
            licenceRead = true;
    EXPECT_TRUE(licenceRead) << Showing(licence);

    EXPECT_SHOWN(destination, "label", "Pallimer will install Tessaly v1.1 in the following directory.");
    EXPECT_SHOWN(destination, "panel", "Destination directory");
    EXPECT_SHOWN(destination, "label", "C:\\Program Files\\Tessaly");
    EXPECT_SHOWN(destination, "push button", "Browse...");
    EXPECT_EQ(Find(destination, "label", "Pallimer will now install Tessaly v1.1"), nullptr);

    // The question: a dialog named by its type, its text, its picture and its answers.
    EXPECT_SHOWN(question, "dialog", "Warning");
    EXPECT_SHOWN(question, "label", "Pallimer is not yet finished!!\rAre you sure you want to quit?");
    EXPECT_SHOWN(question, "image", "Warning");
    EXPECT_SHOWN(question, "push button", "Yes");
    EXPECT_SHOWN(question, "push button", "No");

    // The chooser: its folders and drives are read, the list named by its folder.
    EXPECT_SHOWN(chooser, "dialog", "Directory...");
    EXPECT_SHOWN(chooser, "label", "C:\\Program Files");
    EXPECT_SHOWN(chooser, "list", "C:\\Program Files");
    EXPECT_SHOWN(chooser, "list item", "Program Files");
    EXPECT_SHOWN(chooser, "list item", "Common Files");
    EXPECT_SHOWN(chooser, "combo box", "c:");  // Qt reads a combo box by its choice
    EXPECT_SHOWN(chooser, "list item", "z:");
    EXPECT_SHOWN(chooser, "push button", "OK");
    EXPECT_SHOWN(chooser, "push button", "New...");

    EXPECT_SHOWN(ready, "label", "Pallimer will now install Tessaly v1.1");
    EXPECT_SHOWN(ready, "label", "Click Next to start the installation.");

    EXPECT_SHOWN(finished, "label", "Pallimer is now complete.");
    EXPECT_SHOWN(finished, "check box", "Run Tessaly v1.1 now.");
    EXPECT_SHOWN(finished, "push button", "Finish");

    // While it ran: the loading gauge and the total bar moving up, the current file's
    // label naming each file as it is written.
    auto barValues = [](const std::vector<std::vector<Node>>& samples, size_t which) {
        std::vector<double> v;
        for (const auto& nodes : samples) {
            size_t seen = 0;
            for (const Node& n : nodes)
                if (n.role == "progress bar" && n.Showing() && seen++ == which)
                    v.push_back(std::stod(n.value.substr(0, n.value.find('/'))));
        }
        return v;
    };
    // Never back, and up at least `steps` times.
    auto rising = [](const std::vector<double>& v, int steps) {
        int ups = 0;
        for (size_t i = 1; i < v.size(); ++i) {
            if (v[i] < v[i - 1]) return false;
            if (v[i] > v[i - 1]) ++ups;
        }
        return ups >= steps;
    };
    std::vector<double> gauge = barValues(loading, 0);
    EXPECT_TRUE(rising(gauge, 2)) << ::testing::PrintToString(gauge);
    std::vector<double> total = barValues(perFile, 1), steps = barValues(perStep, 1);
    total.insert(total.end(), steps.begin(), steps.end());
    EXPECT_TRUE(rising(total, int(std::size(kPayloadOrder)) + 3)) << ::testing::PrintToString(total);
    ASSERT_EQ(written.size(), perFile.size());
    EXPECT_EQ(written.size(), std::size(kPayloadOrder));
    for (size_t i = 0; i < written.size(); ++i) EXPECT_SHOWN(perFile[i], "label", written[i]);

    // And what a screen reader heard: the bars' and the labels' changes as they happened.
    int values = 0, names = 0;
    auto heardOf = [&](const std::string& type, const std::string& role, const std::string& name) {
        for (const std::string& line : heard) {
            std::vector<std::string> f = Fields(line);
            if (f.size() >= 3 && f[0] == type && f[1] == role && f[2] == name) return true;
        }
        return false;
    };
    // The dialogs as they open, and the focus as it lands in them.
    EXPECT_TRUE(heardOf("window:activate", "dialog", "Tessaly v1.1 Pallimer"));
    EXPECT_TRUE(heardOf("window:activate", "dialog", "Warning"));
    EXPECT_TRUE(heardOf("window:activate", "dialog", "Directory..."));
    EXPECT_TRUE(heardOf("object:state-changed:focused", "push button", "Yes"));
    for (const std::string& line : heard) {
        std::vector<std::string> f = Fields(line);
        if (f.size() < 2) continue;
        if (f[0] == "object:property-change:accessible-value" && f[1] == "progress bar") ++values;
        if (f[0] == "object:property-change:accessible-name" && f[1] == "label") ++names;
    }
    EXPECT_GE(values, 100 + int(written.size()));
    EXPECT_GE(names, int(written.size()));
}

}  // namespace
