/*
 * New-folder dialog: Button1 creates the typed name under the list's current directory and opens
 * it.
 */
#include "setup/Unit6.h"

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/win/files/Files.h"

TForm6* Form6 = nullptr;

PUBLISHED_PROPERTIES(TForm6, TForm) {}
PUBLISHED_METHODS(TForm6, TForm)
{
    PUBLISH_METHOD(Button1Click);
}
REGISTER_CLASS(TForm6);

void TForm6::Loaded()
{
    TForm::Loaded();
    BindComponent(Label1, "Label1");
    BindComponent(Edit1, "Edit1");
    BindComponent(DirectoryListBox1, "DirectoryListBox1");
    BindComponent(DriveComboBox1, "DriveComboBox1");
    BindComponent(Button1, "Button1");
    BindComponent(Button2, "Button2");
}

void TForm6::Button1Click(TObject*)
{
    const std::string& name = Edit1->Text();
    const std::string& dir = DirectoryListBox1->Directory();
    // An empty name or a lone backslash does nothing; with directory C:\Apps, both Tools and
    // \Tools give C:\Apps\Tools.
    if (name.empty() || name == "\\") return;
    // The name as typed: at a drive root the directory already ends with a backslash.
    std::string path = name[0] == '\\' ? dir + name : dir + "\\" + name;
    // A failed creation raises an I/O error carrying the Windows error code, and the list does not
    // move.
    if (!CreateDirectoryA(path)) RaiseInOutError(int(GetLastError()));
    DirectoryListBox1->SetDirectory(path);
}
