/*
 * Implements a drive combo box and a directory list box that can be linked, plus MinimizeName,
 * which shortens a path to fit a pixel width. TDriveComboBox lists drives from GetLogicalDrives as
 * lowercase letters, and picking one pushes that drive to the linked list box. TDirectoryListBox
 * holds directory_ and builds items_ and paths_ in ReadDirectoryNames, with the path rows first
 * and the subfolders after them. After a directory change it calls the drive box's ShowDrive,
 * which does not call back, so the two controls do not loop. A linked label receives the shortened
 * path through UpdateLabel, and both controls hand their rows to the handle's list part or draw
 * them in PaintFallback.
 */
#include "platform/vcl/FileCtrl.h"

#include <algorithm>
#include <cctype>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/graphics/PictureVariants.h"
#include "platform/vcl/PublishControl.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/DrawUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WidgetSet.h"
#include "platform/win/files/Files.h"
#include "platform/win/files/SysFiles.h"

namespace {

// These are the TextCase identifiers used when the property is streamed.
const TIdentTable TextCaseIdents = {{tcLowerCase, "tcLowerCase"}, {tcUpperCase, "tcUpperCase"}};

constexpr TColor kKey = RGB(255, 0, 255);  // the icons' transparent colour (bottom-left pixel)

// 16 x 16 folder pictures, closed and open, and a fixed drive; drawn for every scale
// (PictureVariants.h), so lists on scaled screens show them sharp.
void DrawFolderIcon(TBitmap& b, bool open)
{
    // The icon is filled with kKey first, so any pixel not drawn afterwards stays transparent.
    b.SetSize(16, 16);
    TCanvas& c = *b.Canvas();
    c.Brush()->SetColor(kKey);
    c.FillRect(Rect(0, 0, 16, 16));
    TColor edge = RGB(128, 128, 0), body = RGB(255, 255, 0), light = RGB(255, 255, 192);
    // Tab and body.
    c.Brush()->SetColor(edge);
    c.FrameRect(Rect(1, 3, 7, 5));
    c.FrameRect(Rect(1, 4, 15, 14));
    c.Brush()->SetColor(body);
    c.FillRect(Rect(2, 4, 6, 5));
    c.FillRect(Rect(2, 5, 14, 13));
    c.Brush()->SetColor(light);
    c.FillRect(Rect(2, 5, 14, 6));
    if (open) {
        // The front flap tilted open.
        c.Brush()->SetColor(edge);
        // The flap edge is a diagonal at x = 3 + (13 - y) / 2, running from x 6 at row 7 to x 3 at
        // row 13.
        for (int y = 7; y < 14; ++y) c.FillRect(Rect(3 + (13 - y) / 2, y, 4 + (13 - y) / 2, y + 1));
        c.FillRect(Rect(3, 7, 16, 8));
        c.FillRect(Rect(1, 13, 14, 14));
        c.Brush()->SetColor(light);
        // The light face runs from the diagonal to a right edge that steps left every two rows.
        // Row 8 covers x 6 to 15, and row 12 covers x 4 to 13.
        for (int y = 8; y < 13; ++y) c.FillRect(Rect(4 + (13 - y) / 2, y, 15 - (y - 8) / 2, y + 1));
    }
}

const TBitmap& FolderIcon(bool open)
{
    // Both icons are cached in function statics and drawn on first use. Index 1 is the open
    // folder.
    static TBitmap icons[2];
    TBitmap& b = icons[open ? 1 : 0];
    if (b.Empty()) DrawAtEveryScale(b, [open](TBitmap& out) { DrawFolderIcon(out, open); });
    return b;
}

void DrawDriveIcon(TBitmap& b)
{
    b.SetSize(16, 16);
    TCanvas& c = *b.Canvas();
    c.Brush()->SetColor(kKey);
    c.FillRect(Rect(0, 0, 16, 16));
    TRect r = Rect(1, 5, 15, 12);
    Frame3D(c, r, clBtnHighlight, cl3DDkShadow);
    c.Brush()->SetColor(clSilver);
    c.FillRect(r);
    c.Brush()->SetColor(RGB(0, 255, 0));
    c.FillRect(Rect(11, 9, 13, 10));
}

const TBitmap& DriveIcon()
{
    static TBitmap b;
    // The drive icon is drawn once, on first use, and then cached.
    if (b.Empty()) DrawAtEveryScale(b, DrawDriveIcon);
    return b;
}

// The directory without a trailing backslash, except at a drive root.
std::string StripSlash(std::string d)
{
    while (d.size() > 3 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    return d;
}

// Removes the first folder of a directory string and puts "...\" in its place. For example,
// "\Windows\System\" becomes "\...\System\", and a second call makes it "\...\".
void CutFirstDirectory(std::string& s)
{
    // A lone backslash has nothing left to cut, so it becomes empty.
    if (s == "\\") {
        s.clear();
        return;
    }
    bool root = false;
    if (!s.empty() && s[0] == '\\') {
        root = true;
        s.erase(0, 1);
    }
    // A leading dot marks the "...\" left by an earlier cut. Those four characters are dropped
    // before the next folder is cut.
    if (!s.empty() && s[0] == '.') s.erase(0, std::min<size_t>(4, s.size()));
    size_t p = s.find('\\');
    if (p != std::string::npos) s = "...\\" + s.substr(p + 1);
    else s.clear();
    if (root) s = "\\" + s;
}

}  // namespace

std::string MinimizeName(const std::string& FileName, const TCanvas& Canvas, int32_t MaxWidth)
{
    std::string result = FileName;
    // The path is split at its last backslash or colon, and dir keeps that separator. A leading
    // "X:" is then moved out of dir into drive.
    size_t slash = result.find_last_of("\\:");
    std::string dir = slash == std::string::npos ? "" : result.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? result : result.substr(slash + 1);
    std::string drive;
    if (dir.size() >= 2 && dir[1] == ':') {
        drive = dir.substr(0, 2);
        dir.erase(0, 2);
    }
    // The name shrinks one step per pass until it fits or only the file name is left. For example,
    // "C:\Windows\System\win.ini" becomes "C:\...\System\win.ini", then "C:\...\win.ini", then
    // "...\win.ini", and finally "win.ini", which is returned even if it is still too wide.
    while ((!dir.empty() || !drive.empty()) && Canvas.TextWidth(result) > MaxWidth) {
        if (dir == "\\...\\") {
            drive.clear();
            dir = "...\\";
        } else if (dir.empty()) {
            drive.clear();
        } else {
            CutFirstDirectory(dir);
        }
        result = drive + dir + name;
    }
    return result;
}

PUBLISHED_PROPERTIES(TDriveComboBox, TWinControl)
{
    P.Color("Color", PALLIMER_GETTER(Color), &TDriveComboBox::SetColor).Default(clWindow);
    // DirList links the two controls through SetDirList, which sets the back-pointer on the list
    // box.
    P.Component("DirList", PALLIMER_GETTER(DirList), &TDriveComboBox::SetDirList);
    PublishInherited(P, {"DragMode", "DragCursor", "Enabled", "Font", "ParentColor", "ParentFont", "ParentShowHint",
                         "PopupMenu", "ShowHint", "TabOrder"});
    PUBLISH_BOOL(TabStop, true);
    P.Enum("TextCase", PALLIMER_GETTER(TextCase), &TDriveComboBox::SetTextCase, TextCaseIdents).Default(tcLowerCase);
    PublishInherited(P, {"Visible"});
    PUBLISH_EVENT(OnChange);
    PublishInherited(P, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnKeyDown", "OnKeyPress", "OnStartDrag"});
}

PUBLISHED_PROPERTIES(TDirectoryListBox, TWinControl)
{
    PublishInherited(P, {"Align"});
    P.Color("Color", PALLIMER_GETTER(Color), &TDirectoryListBox::SetColor).Default(clWindow);
    P.Component("DirLabel", PALLIMER_GETTER(DirLabel), &TDirectoryListBox::SetDirLabel);
    PublishInherited(P, {"DragCursor", "DragMode", "Enabled", "Font"});
    PUBLISH_INT(ItemHeight, 16);
    PublishInherited(P, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder"});
    PUBLISH_BOOL(TabStop, true);
    PublishInherited(P, {"Visible"});
    PUBLISH_EVENT(OnChange);
    PublishInherited(P, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnKeyDown", "OnKeyPress", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

REGISTER_CLASS(TDriveComboBox);
REGISTER_CLASS(TDirectoryListBox);

// ------------------------------------------------------------------ TDriveComboBox

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clWindow;
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    ReadDrives();
    std::string cur = GetCurrentDir();
    // The starting drive is the current directory's drive if it is listed, otherwise the first
    // listed drive. With no drives, drive_ is left unchanged.
    if (!cur.empty() && std::find(drives_.begin(), drives_.end(), char(std::tolower(cur[0]))) != drives_.end())
        drive_ = char(std::tolower(cur[0]));
    else if (!drives_.empty())
        drive_ = drives_.front();
}

void TDriveComboBox::ReadDrives()
{
    drives_.clear();
    DWORD mask = GetLogicalDrives();
    // Bit i of the mask stands for drive 'a' + i. For example, mask 0b1100 gives c and d.
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i)) drives_.push_back(char('a' + i));
}

std::string TDriveComboBox::ItemText(char Letter) const
{
    // Letters are stored in lowercase, and TextCase applies only to the displayed text, such as
    // "C:".
    char l = textCase_ == tcUpperCase ? char(std::toupper(Letter)) : char(std::tolower(Letter));
    return std::string(1, l) + ":";
}

void TDriveComboBox::InitHandle()
{
    TWinControl::InitHandle();
    std::vector<TListItemView> items;
    int index = -1;
    for (size_t i = 0; i < drives_.size(); ++i) {
        items.push_back({ItemText(drives_[i]), 0, &DriveIcon()});
        // The selected row is drive_'s position, or -1 if drive_ is not listed.
        if (drives_[i] == drive_) index = int(i);
    }
    if (auto* l = PartOf<TListPart>(handle_)) l->SetItems(items, index);
}

void TDriveComboBox::SetTextCase(TTextCase v)
{
    textCase_ = v;
    // The handle is reinitialised so the items are re-sent with the new case.
    if (handle_) InitHandle();
    Invalidate();
}

void TDriveComboBox::SetDrive(char v)
{
    // Either case is accepted, and a drive that is not listed is ignored.
    v = char(std::tolower(static_cast<unsigned char>(v)));
    auto it = std::find(drives_.begin(), drives_.end(), v);
    if (it == drives_.end()) return;
    if (v != drive_) {
        drive_ = v;
        if (auto* l = PartOf<TListPart>(handle_)) l->SetItemIndex(int(it - drives_.begin()));
        Invalidate();
        // The list box is told only when it is on a different drive. Its SetDirectory then calls
        // ShowDrive, which returns at once because drive_ already equals v. If the list box
        // throws, OnChange is not fired.
        if (dirList_ && dirList_->Drive() != v) dirList_->SetDrive(v);
        CallEvent(OnChange, this);
    }
}

void TDriveComboBox::ShowDrive(char Letter)
{
    // ShowDrive updates only the display. It fires no OnChange and does not touch the list box. A
    // letter that is not listed leaves no row selected.
    if (Letter == drive_) return;
    drive_ = Letter;
    auto it = std::find(drives_.begin(), drives_.end(), Letter);
    if (auto* l = PartOf<TListPart>(handle_)) l->SetItemIndex(it == drives_.end() ? -1 : int(it - drives_.begin()));
    Invalidate();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* v)
{
    if (v == dirList_) return;
    // The old list box is unlinked only if its back-pointer still points here.
    if (dirList_ && dirList_->driveCombo_ == this) dirList_->driveCombo_ = nullptr;
    dirList_ = v;
    if (v) {
        v->driveCombo_ = this;
        // Each control asks to be told when the other is freed, so both pointers are cleared on
        // removal.
        v->FreeNotification(this);
        FreeNotification(v);
        // While loading, the drive is not taken from the list box.
        if (!Loading() && v->Drive() != 0) {
            drive_ = v->Drive();
            if (handle_) InitHandle();
        }
    }
}

void TDriveComboBox::Notification(TComponent* AComponent, bool Removing)
{
    TWinControl::Notification(AComponent, Removing);
    if (Removing && AComponent == dirList_) dirList_ = nullptr;
}

void TDriveComboBox::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_SELCHANGE) {
        // Param is the chosen row, and an out-of-range row is ignored.
        if (Message.Param >= 0 && Message.Param < int(drives_.size())) {
            char before = drive_;
            try {
                SetDrive(drives_[size_t(Message.Param)]);
            } catch (...) {
                // The drive cannot be read: stay on the one before.
                drive_ = before;
                if (handle_) InitHandle();
                // After drive_ and the list are restored, the exception goes on to the caller.
                throw;
            }
        }
        return;
    }
    TWinControl::WndProc(Message);
}

void TDriveComboBox::PaintFallback(TCanvas& Canvas)
{
    TRect r = Rect(0, 0, Width(), Height());
    DrawSunkenEdge(Canvas, r);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(r);
    TRect button = Rect(r.Right - 16, r.Top, r.Right, r.Bottom);
    DrawButtonFace(Canvas, button, "", false, false, true, false);
    Canvas.Brush()->SetColor(clBtnText);
    // The arrow is four rows that narrow by one pixel on each side: 7, 5, 3 and then 1 pixel wide.
    for (int row = 0; row < 4; ++row) {
        int32_t y = button.Top + int32_t(button.Height()) / 2 - 2 + row;
        Canvas.FillRect(Rect(button.Left + 4 + row, y, button.Left + 11 - row, y + 1));
    }
    const TBitmap& icon = PictureForScale(DriveIcon(), Canvas.Scale());
    Canvas.Brush()->SetStyle(bsClear);
    // The 16x16 icon sits 2 pixels in and is centred vertically. The text starts at 22 and stops
    // at the button.
    Canvas.BrushCopy(Bounds(r.Left + 2, r.Top + (int32_t(r.Height()) - 16) / 2, 16, 16), &icon, Rect(0, 0, 16, 16), kKey);
    TRect text = Rect(r.Left + 22, r.Top, button.Left, r.Bottom);
    Canvas.DrawText(ItemText(drive_), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    Canvas.Brush()->SetStyle(bsSolid);
}

// ------------------------------------------------------------------ TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clWindow;
    SetTabStop(true);
    SetBounds(0, 0, 145, 97);
    std::string cur = GetCurrentDir();
    // The directory is read only if the current directory exists. Otherwise directory_ stays empty
    // and Drive() returns 0.
    if (!cur.empty() && DirectoryExists(cur)) {
        directory_ = StripSlash(cur);
        ReadDirectoryNames();
    }
}

char TDirectoryListBox::Drive() const
{
    // Drive is the lowercase first character of the directory, or 0 when there is no directory.
    return directory_.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(directory_[0])));
}

void TDirectoryListBox::SetDirectory(const std::string& v)
{
    if (v.empty()) return;
    std::string full;
    // A relative path is resolved first, and a failure raises with the last error. A bare "c:"
    // then gets a backslash so it names the root.
    if (GetFullPathNameA(v, full) == 0) RaiseInOutError(int(GetLastError()));
    full = StripSlash(full);
    if (full.size() == 2 && full[1] == ':') full += "\\";
    if (!DirectoryExists(full)) RaiseInOutError(3);
    // Reopening the same folder rereads it with the selection kept, and OnChange does not fire.
    if (full == directory_) {
        // The same folder: its contents may have changed since.
        ReadDirectoryNames(true);
        return;
    }
    // The directory being left is remembered per drive, with one entry for each drive, so SetDrive
    // can return to it.
    if (!directory_.empty()) {
        char d = Drive();
        auto it = std::find_if(lastDirs_.begin(), lastDirs_.end(), [d](const auto& p) { return p.first == d; });
        if (it != lastDirs_.end()) it->second = directory_;
        else lastDirs_.push_back({d, directory_});
    }
    directory_ = full;
    ReadDirectoryNames();
    // A linked drive box follows the drive.
    if (driveCombo_) driveCombo_->ShowDrive(Drive());
    CallEvent(OnChange, this);
}

void TDirectoryListBox::SetDrive(char v)
{
    v = char(std::tolower(static_cast<unsigned char>(v)));
    if (v == Drive()) return;
    // The default target is the drive's root, so 'd' gives "D:\". A remembered directory that
    // still exists replaces it.
    std::string target = std::string(1, char(std::toupper(v))) + ":\\";
    for (const auto& [d, dir] : lastDirs_)
        if (d == v && DirectoryExists(dir)) target = dir;
    SetDirectory(target);
}

void TDirectoryListBox::SetDirLabel(TLabel* v)
{
    if (v == dirLabel_) return;
    dirLabel_ = v;
    if (v) v->FreeNotification(this);
    UpdateLabel();
}

void TDirectoryListBox::SetItemHeight(int32_t v)
{
    // ItemHeight is at least 1, and the rows are re-sent so the list uses the new height.
    itemHeight_ = std::max(1, v);
    if (auto* l = PartOf<TListPart>(handle_)) {
        l->SetItemHeight(itemHeight_);
        l->SetItems(items_, itemIndex_);
    }
}

void TDirectoryListBox::Notification(TComponent* AComponent, bool Removing)
{
    TWinControl::Notification(AComponent, Removing);
    if (Removing && AComponent == dirLabel_) dirLabel_ = nullptr;
    if (Removing && AComponent == driveCombo_) driveCombo_ = nullptr;
}

void TDirectoryListBox::Loaded()
{
    TWinControl::Loaded();
    UpdateLabel();
}

void TDirectoryListBox::BoundsChanged()
{
    TWinControl::BoundsChanged();
    // An auto-sized label uses the list's width, so a resize shortens the path again.
    if (dirLabel_ && dirLabel_->AutoSize()) UpdateLabel();
}

void TDirectoryListBox::FormShowing()
{
    TWinControl::FormShowing();
    // Showing the form rereads the folder with the selection kept, which picks up changes made
    // while it was hidden.
    if (!directory_.empty() && DirectoryExists(directory_)) ReadDirectoryNames(true);
}

void TDirectoryListBox::VisibleChanged()
{
    TWinControl::VisibleChanged();
    TCustomForm* form = ParentForm();
    if (Visible() && form && form->Visible()) FormShowing();
}

void TDirectoryListBox::ReadDirectoryNames(bool KeepSelection)
{
    // The selected path is captured before the rows are cleared.
    const std::string selected = KeepSelection ? ItemPath(itemIndex_) : std::string();
    items_.clear();
    paths_.clear();
    // The path down to the directory, one row per level.
    std::string root = directory_.substr(0, 3);
    std::string rootText = std::string(1, char(std::tolower(static_cast<unsigned char>(root[0])))) + ":\\";
    items_.push_back({rootText, 0, &FolderIcon(true)});
    paths_.push_back(root);
    std::string acc = root;
    int level = 1;
    size_t pos = 3;
    while (pos < directory_.size()) {
        size_t next = directory_.find('\\', pos);
        std::string part = directory_.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!part.empty()) {
            // Only the root keeps its trailing backslash; deeper parts are joined with a single
            // one.
            acc = acc.size() > 3 ? acc + "\\" + part : acc + part;
            items_.push_back({part, level++, &FolderIcon(true)});
            paths_.push_back(acc);
        }
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    pathItems_ = int(items_.size());
    itemIndex_ = pathItems_ - 1;
    // Then the folders inside it, in name order.
    std::vector<std::string> subdirs;
    TSearchRec rec;
    // At the root the mask is added without a second backslash.
    std::string mask = directory_.size() > 3 ? directory_ + "\\*.*" : directory_ + "*.*";
    if (FindFirst(mask, faDirectory, rec) == 0) {
        do {
            // Only entries with the directory attribute are kept, and "." and ".." are skipped.
            if ((rec.Attr & faDirectory) && rec.Name != "." && rec.Name != "..") subdirs.push_back(rec.Name);
        } while (FindNext(rec) == 0);
        FindClose(rec);
    }
    // Subfolders are sorted without regard to case.
    std::sort(subdirs.begin(), subdirs.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
    for (const std::string& s : subdirs) {
        items_.push_back({s, level, &FolderIcon(false)});
        paths_.push_back(directory_.size() > 3 ? directory_ + "\\" + s : directory_ + s);
    }
    // The earlier selection is found again by a case-insensitive path match. If it is gone, the
    // current directory's row stays selected.
    if (!selected.empty()) {
        for (size_t i = 0; i < paths_.size(); ++i)
            if (SameText(paths_[i], selected)) itemIndex_ = int(i);
    }
    if (auto* l = PartOf<TListPart>(handle_)) l->SetItems(items_, itemIndex_);
    UpdateLabel();
    Invalidate();
}

void TDirectoryListBox::UpdateLabel()
{
    if (!dirLabel_ || Loading()) return;
    // The width is the list box's width when the label auto-sizes, otherwise the label's own
    // width.
    int32_t width = dirLabel_->AutoSize() ? Width() : dirLabel_->Width();
    TCanvas& c = *dirLabel_->Canvas();
    c.SetFont(dirLabel_->Font());
    dirLabel_->SetCaption(MinimizeName(directory_, c, width));
}

std::string TDirectoryListBox::ItemPath(int Index) const
{
    if (Index < 0 || Index >= int(paths_.size())) return {};
    return paths_[size_t(Index)];
}

void TDirectoryListBox::SetItemIndex(int v)
{
    // -1 means no selection, and any other out-of-range value is ignored.
    if (v < -1 || v >= int(items_.size())) return;
    itemIndex_ = v;
    if (auto* l = PartOf<TListPart>(handle_)) l->SetItemIndex(v);
    Invalidate();
}

void TDirectoryListBox::OpenItem(int Index)
{
    if (Index < 0 || Index >= int(paths_.size())) return;
    SetDirectory(paths_[size_t(Index)]);
}

void TDirectoryListBox::InitHandle()
{
    TWinControl::InitHandle();
    if (auto* l = PartOf<TListPart>(handle_)) {
        l->SetItemHeight(itemHeight_);
        l->SetItems(items_, itemIndex_);
    }
}

void TDirectoryListBox::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // A selection change from the list part is only recorded. A double-click opens that row.
    case CN_SELCHANGE: itemIndex_ = Message.Param; return;
    case CN_DBLCLK: OpenItem(Message.Param); return;
    case WM_KEYDOWN:
        TWinControl::WndProc(Message);
        // An Enter key not handled by the base class opens the row that the list part currently
        // selects, and the message is marked handled.
        if (!Message.Result && Message.Key == VK_RETURN) {
            if (auto* l = PartOf<TListPart>(handle_)) itemIndex_ = l->ItemIndex();
            OpenItem(itemIndex_);
            Message.Result = 1;
        }
        return;
    default: TWinControl::WndProc(Message); return;
    }
}

void TDirectoryListBox::PaintFallback(TCanvas& Canvas)
{
    TRect r = Rect(0, 0, Width(), Height());
    DrawSunkenEdge(Canvas, r);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(r);
    TRect old = Canvas.ClipRect();
    // Rows are clipped to the inner rectangle so they do not draw over the sunken edge. The old
    // clip is restored at the end.
    Canvas.SetClipRect(IntersectRect(old, r));
    int32_t y = r.Top;
    for (size_t i = 0; i < items_.size() && y < r.Bottom; ++i, y += itemHeight_) {
        const TListItemView& it = items_[i];
        // Each level indents by 7 pixels. The icon sits at x and the text starts 19 pixels to its
        // right.
        int32_t x = r.Left + 2 + it.Indent * 7;
        bool selected = int(i) == itemIndex_;
        TRect text = Rect(x + 19, y, r.Right, y + itemHeight_);
        TRect calc = text;
        // DT_CALCRECT measures the text so the highlight covers only the text plus a small margin,
        // capped at the right edge.
        Canvas.DrawText(it.Text, calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        TRect box = Rect(text.Left - 1, y, std::min<int32_t>(calc.Right + 2, r.Right), y + itemHeight_);
        if (selected) {
            Canvas.Brush()->SetColor(clHighlight);
            Canvas.FillRect(box);
        }
        if (it.Icon) {
            Canvas.Brush()->SetStyle(bsClear);
            Canvas.BrushCopy(Bounds(x, y + (itemHeight_ - 16) / 2, 16, 16), &PictureForScale(*it.Icon, Canvas.Scale()),
                             Rect(0, 0, 16, 16), kKey);
        }
        Canvas.Brush()->SetStyle(bsClear);
        // The font colour is saved and restored so each row's highlight colour does not carry
        // over.
        TColor saved = Canvas.Font()->Color();
        Canvas.Font()->SetColor(selected ? clHighlightText : clWindowText);
        Canvas.DrawText(it.Text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        Canvas.Font()->SetColor(saved);
        Canvas.Brush()->SetStyle(bsSolid);
    }
    Canvas.SetClipRect(old);
}
