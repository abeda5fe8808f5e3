// Component streams through published-property tables: exact bytes, defaults,
// nested objects, events, references, children with parents, state after children,
// loading order and errors that name the place.
#include <memory>

#include <gtest/gtest.h>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Filer.h"
#include "tests/support/TempMachine.h"
#include "platform/classes/filer/Published.h"

using namespace std::string_literals;

using testsupport::Hex;

namespace {

enum TLineStyle { lsSolid, lsDash, lsDot };
// PUBLISH_ENUM stores a value as its identifier from this table, such as lsDot, and reads it back
// by the same name.
const TIdentTable LineStyleIdents = {{lsSolid, "lsSolid"}, {lsDash, "lsDash"}, {lsDot, "lsDot"}};
enum TFxStyle { fxShadow, fxOutline, fxGlow };
using TFxStyles = std::set<TFxStyle>;
// PUBLISH_SET writes a set as a list of these identifiers.
const TIdentTable FxStyleIdents = {{fxShadow, "fxShadow"}, {fxOutline, "fxOutline"}, {fxGlow, "fxGlow"}};

// A nested persistent object: "Pen.Style", "Pen.Fill.Color".
class TFill : public TPersistent {
public:
    std::string ClassName() const override { return "TFill"; }
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t v) { color_ = v; }

private:
    // This matches PUBLISH_COLOR's default, so an unchanged fill writes nothing.
    uint32_t color_ = 0xFFFFFF;
};

class TPen : public TPersistent {
public:
    std::string ClassName() const override { return "TPen"; }
    TLineStyle Style() const { return style_; }
    void SetStyle(TLineStyle v) { style_ = v; }
    uint8_t Width() const { return width_; }
    void SetWidth(uint8_t v) { width_ = v; }
    TFill* Fill() { return &fill_; }
    const TFill* Fill() const { return &fill_; }

private:
    // These match the defaults in TPen's table, so Pen.Style and Pen.Width are left out while
    // unchanged.
    TLineStyle style_ = lsSolid;
    uint8_t width_ = 1;
    TFill fill_;
};

class TTestControl : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TTestControl"; }
    int32_t Left() const { return left_; }
    void SetLeft(int32_t v) { left_ = v; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    // Hands out a writable pointer to the nested pen, even from a const control.
    TPen* Pen() const { return const_cast<TPen*>(&pen_); }
    TFxStyles Fx() const { return fx_; }
    void SetFx(const TFxStyles& v) { fx_ = v; }
    double Ratio() const { return ratio_; }
    void SetRatio(double v) { ratio_ = v; }
    uint16_t Max() const { return max_; }
    void SetMax(uint16_t v) { max_ = v; }
    // items_ is mutable so that a const control can still hand out a changeable list.
    TStringList* Items() const { return &items_; }
    const std::string& Data() const { return data_; }
    void SetData(const std::string& v) { data_ = v; }
    TTestControl* Buddy() const { return buddy_; }
    void SetBuddy(TTestControl* v) { buddy_ = v; }
    // When read from a stream, the event is bound by name to a method of the root.
    TNotifyEvent OnClick;

    // Children with a parent, as a control layer would have them.
    bool HasParent() const override { return parent_ != nullptr; }
    TComponent* GetParentComponent() const override { return parent_; }
    // Records the parent and appends this control to the parent's kids_, where GetChildren later
    // finds it. A parent that is not a TTestControl is stored as null.
    void SetParentComponent(TComponent* Value) override
    {
        parent_ = dynamic_cast<TTestControl*>(Value);
        if (parent_) parent_->kids_.push_back(this);
    }
    // Gives the writer this control's children: first the kids_ owned by Root, then whatever
    // TComponent's own GetChildren yields.
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override
    {
        for (TTestControl* k : kids_)
            if (k->Owner() == Root) Proc(k);
        TComponent::GetChildren(Proc, Root);
    }
    void Loaded() override
    {
        TComponent::Loaded();
        // Logs the name, plus > and the buddy's name once the reference has been resolved, so a
        // test can check both the order of Loaded calls and that fixups came first.
        loadedLog.push_back(Name() + (buddy_ ? ">" + buddy_->Name() : std::string()));
    }
    void ReadState(TReader& Reader) override
    {
        // True only if csLoading and csReading are both set while this control's state is read.
        sawLoadingFlags = HasState(csLoading) && HasState(csReading);
        TComponent::ReadState(Reader);
    }
    // Shared by every control and never reset by reading, so a test clears it before use.
    static inline std::vector<std::string> loadedLog;
    bool sawLoadingFlags = false;
    std::vector<TTestControl*> kids_;
    TTestControl* parent_ = nullptr;

private:
    int32_t left_ = 0;
    std::string caption_;
    bool visible_ = true;
    TPen pen_;
    TFxStyles fx_;
    double ratio_ = 0.5;
    uint16_t max_ = 100;
    mutable TStringList items_;
    std::string data_;
    TTestControl* buddy_ = nullptr;
};

// A derived class extends its base's table and overrides one entry's default.
class TTestButton : public TTestControl {
public:
    // Sets Caption to OK, which is also the derived table's default, so a button's caption is left
    // out of the stream unless changed.
    explicit TTestButton(TComponent* AOwner) : TTestControl(AOwner) { SetCaption("OK"); }
    std::string ClassName() const override { return "TTestButton"; }
    bool Default() const { return default_; }
    void SetDefault(bool v) { default_ = v; }

private:
    bool default_ = false;
};

// State after its children, like a storage component: 09, or 08 <size> <bytes>.
class TTestStore : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TTestStore"; }
    std::string bytes;
    bool empty = true;
    // Reads the properties and children first, then the record: a boolean, and when that is false
    // a size and that many bytes. A negative size, or one beyond what is left of the stream, is
    // refused before the buffer is resized.
    void ReadState(TReader& Reader) override
    {
        TComponent::ReadState(Reader);
        empty = Reader.ReadBoolean();
        if (!empty) {
            int32_t n = Reader.ReadInteger();
            if (n < 0 || n > Reader.Stream().Size() - Reader.Position()) throw EReadError("bad size");
            bytes.resize(static_cast<size_t>(n));
            Reader.Read(bytes.data(), n);
        }
    }
    void WriteState(TWriter& Writer) override
    {
        // Writes in the same order ReadState reads, so the record lands after the end-of-list byte
        // that closes the children.
        TComponent::WriteState(Writer);
        Writer.WriteBoolean(empty);
        if (!empty) {
            Writer.WriteInteger(static_cast<int64_t>(bytes.size()));
            Writer.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        }
    }
};

class TTestForm : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TTestForm"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    void Button1Click(TObject* Sender) { clicked.push_back(Sender); }
    void WrongSignature(TObject*, int) {}
    std::vector<TObject*> clicked;

private:
    std::string caption_;
};

PUBLISHED_PROPERTIES(TFill, TPersistent)
{
    // Each entry names a property and its default; a value equal to the default is not written.
    PUBLISH_COLOR(Color, 0xFFFFFF);
}

PUBLISHED_PROPERTIES(TPen, TPersistent)
{
    PUBLISH_ENUM(Style, LineStyleIdents, lsSolid);
    PUBLISH_INT(Width, 1);
    // An object property writes no value of its own; its fields appear under dotted names such as
    // Pen.Fill.Color.
    PUBLISH_OBJECT(Fill);
}

PUBLISHED_PROPERTIES(TTestControl, TComponent)
{
    PUBLISH_INT(Left);  // no default: always written
    PUBLISH_STRING(Caption, "");
    PUBLISH_BOOL(Visible, true);
    PUBLISH_OBJECT(Pen);
    PUBLISH_SET(Fx, FxStyleIdents, TFxStyles{});
    PUBLISH_FLOAT(Ratio, 0.5);
    PUBLISH_INT(Max, 100);
    // The string list is stored as Items.Strings, a list of strings.
    PUBLISH_STRINGS(Items);
    PUBLISH_BINARY(Data);
    // A reference is stored as the component's name and resolved after every component is read.
    PUBLISH_COMPONENT(Buddy);
    PUBLISH_EVENT(OnClick);
}

PUBLISHED_PROPERTIES(TTestButton, TTestControl)
{
    PUBLISH_STRING(Caption, "OK");  // replaces the base's entry in place
    PUBLISH_BOOL(Default, false);
}

PUBLISHED_PROPERTIES(TTestForm, TComponent)
{
    PUBLISH_STRING(Caption, "");
}

PUBLISHED_METHODS(TTestForm, TComponent)
{
    // Only methods listed here can be bound from a stream. WrongSignature is there so the reader
    // can reject it for its parameter list.
    PUBLISH_METHOD(Button1Click);
    PUBLISH_METHOD(WrongSignature);
}

// Registration lets the reader create each class from the class name it finds in a stream.
REGISTER_CLASS(TTestControl);
REGISTER_CLASS(TTestButton);
REGISTER_CLASS(TTestStore);
REGISTER_CLASS(TTestForm);

std::string WriteRoot(TComponent* root)
{
    TMemoryStream m;
    TWriter w(m);
    w.WriteRootComponent(root);
    // The bytes begin with the TPF0 signature, then the root.
    return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

std::unique_ptr<TComponent> ReadRoot(const std::string& bytes, TComponent* into = nullptr)
{
    TStringStream s(bytes);
    TReader r(s);
    TComponent* c = r.ReadRootComponent(into);
    // With into given, the caller owns the root and null is returned. Otherwise the reader creates
    // the root, and the unique_ptr takes it.
    return into ? nullptr : std::unique_ptr<TComponent>(c);
}

std::string S(const std::string& s)
{
    // One length byte, then the text: S("Left") is 04 followed by the four letters, five bytes.
    // The length byte only holds sizes up to 255.
    return std::string(1, static_cast<char>(s.size())) + s;
}

// A form with a few controls touching every property kind.
std::unique_ptr<TTestForm> SampleForm()
{
    // Panel1 parents Label1 and Button1. Label1 covers the value kinds: a caption longer than a
    // one-byte length, a nested colour with its top bit set, two set elements, a negative float,
    // Max at 65535, binary data with 00 and FF bytes, and a reference to Panel1. Store1 carries a
    // design position and a 100-byte record.
    auto form = std::make_unique<TTestForm>(nullptr);
    form->SetName("Form1");
    form->SetCaption("Setup");
    auto* panel = new TTestControl(form.get());
    panel->SetName("Panel1");
    panel->SetLeft(8);
    auto* label = new TTestControl(form.get());
    label->SetName("Label1");
    label->SetParentComponent(panel);
    label->SetCaption(std::string(300, 'x'));
    label->Pen()->SetStyle(lsDot);
    label->Pen()->Fill()->SetColor(0x80000000u | 15);
    label->SetFx({fxShadow, fxGlow});
    label->SetRatio(-1.25);
    label->SetMax(65535);
    label->Items()->Add("one");
    label->Items()->Add("two");
    label->SetData("\x00\x01\xFF"s);
    label->SetBuddy(panel);
    auto* button = new TTestButton(form.get());
    button->SetName("Button1");
    button->SetParentComponent(panel);
    button->SetVisible(false);
    auto* store = new TTestStore(form.get());
    store->SetName("Store1");
    // The high 16 bits are written as Top and the low 16 as Left, so this gives Left 16 and Top
    // 24.
    store->SetDesignInfo(24 << 16 | 16);
    store->empty = false;
    store->bytes = std::string(100, 'z');
    return form;
}

TEST(FilerComponent, MinimalComponentBytes)
{
    TTestForm form(nullptr);
    form.SetName("Form1");
    auto* c = new TTestControl(&form);
    c->SetName("C1");
    // Left has no default and is written even at 0; everything else is at its default.
    EXPECT_EQ(WriteRoot(&form), "TPF0" + S("TTestForm") + S("Form1") + std::string(1, '\0') + S("TTestControl") +
                                    S("C1") + S("Left") + "\x02" + std::string(1, '\0') + std::string(3, '\0'));
}

TEST(FilerComponent, EveryPropertyKindRoundTrips)
{
    auto form = SampleForm();
    std::string bytes = WriteRoot(form.get());

    TTestForm back(nullptr);
    ReadRoot(bytes, &back);
    EXPECT_EQ(back.Name(), "Form1");
    EXPECT_EQ(back.Caption(), "Setup");
    ASSERT_EQ(back.ComponentCount(), 4);
    auto* panel = dynamic_cast<TTestControl*>(back.FindComponent("Panel1"));
    auto* label = dynamic_cast<TTestControl*>(back.FindComponent("Label1"));
    auto* button = dynamic_cast<TTestButton*>(back.FindComponent("Button1"));
    auto* store = dynamic_cast<TTestStore*>(back.FindComponent("Store1"));
    ASSERT_TRUE(panel && label && button && store);
    EXPECT_EQ(panel->Left(), 8);
    EXPECT_EQ(label->parent_, panel);
    EXPECT_EQ(button->parent_, panel);
    EXPECT_EQ(label->Caption(), std::string(300, 'x'));
    EXPECT_EQ(label->Pen()->Style(), lsDot);
    EXPECT_EQ(label->Pen()->Fill()->Color(), 0x8000000Fu);
    EXPECT_EQ(label->Fx(), (TFxStyles{fxShadow, fxGlow}));
    EXPECT_EQ(label->Ratio(), -1.25);
    EXPECT_EQ(label->Max(), 65535);
    EXPECT_EQ(label->Items()->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(label->Data(), "\x00\x01\xFF"s);
    EXPECT_EQ(label->Buddy(), panel);
    EXPECT_FALSE(button->Visible());
    EXPECT_EQ(button->Caption(), "OK");
    EXPECT_EQ(store->DesignInfo(), 24 << 16 | 16);
    EXPECT_EQ(store->bytes, std::string(100, 'z'));
    // The label's ReadState ran with both loading flags set, and after the read no component keeps
    // either flag.
    EXPECT_TRUE(label->sawLoadingFlags);
    for (int i = 0; i < back.ComponentCount(); ++i) EXPECT_EQ(back.Components(i)->ComponentState() & (csLoading | csReading), 0u);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(WriteRoot(&back), bytes);
}

TEST(FilerComponent, DefaultsDottedPathsAndStateAfterChildren)
{
    auto form = SampleForm();
    std::string bytes = WriteRoot(form.get());
    // Nested objects by dotted path; defaults of nested values are left out.
    EXPECT_NE(bytes.find(S("Pen.Style") + "\x07" + S("lsDot")), std::string::npos);
    // 0x8000000F is written as tag 04 with four little-endian bytes, 0F 00 00 80.
    EXPECT_NE(bytes.find(S("Pen.Fill.Color") + "\x04\x0F\x00\x00\x80"s), std::string::npos);
    EXPECT_EQ(bytes.find("Pen.Width"), std::string::npos);
    // Items is a list (01) of two strings (06) closed by 00. Fx is tag 0B with its identifiers,
    // also closed by 00.
    EXPECT_NE(bytes.find(S("Items.Strings") + "\x01\x06\x03one\x06\x03two" + std::string(1, '\0')), std::string::npos);
    EXPECT_NE(bytes.find(S("Fx") + "\x0B" + S("fxShadow") + S("fxGlow") + std::string(1, '\0')), std::string::npos);
    EXPECT_NE(bytes.find(S("Buddy") + "\x07" + S("Panel1")), std::string::npos);
    // The derived default replaces the base's: the button's "OK" caption is not written.
    EXPECT_EQ(bytes.find(S("Caption") + "\x06\x02OK"), std::string::npos);
    // The store: its design position after its own properties, two end bytes, then its
    // record right before the root's closing end of list.
    std::string store = S("TTestStore") + S("Store1") + S("Left") + "\x02\x10" + S("Top") + "\x02\x18" +
                        std::string(2, '\0') + "\x08\x02\x64" + std::string(100, 'z') + std::string(1, '\0');
    ASSERT_GE(bytes.size(), store.size());
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - store.size())), Hex(store));

    auto* s = dynamic_cast<TTestStore*>(form->FindComponent("Store1"));
    s->empty = true;
    std::string emptyBytes = WriteRoot(form.get());
    // An empty store writes 09 instead of its 08 record: 00 00 close its properties and children,
    // then 09, then the root's 00.
    EXPECT_EQ(Hex(emptyBytes.substr(emptyBytes.size() - 4)), "00 00 09 00");
}

TEST(FilerComponent, EventsBindToTheRootsMethodsAndWriteBackByName)
{
    TTestForm form(nullptr);
    form.SetName("Form3");
    // One control whose OnClick names Button1Click with the identifier tag 07.
    std::string bytes = "TPF0" + S("TTestForm") + S("Form3") + std::string(1, '\0') + S("TTestControl") + S("Button1") +
                        S("Left") + "\x02\x01" + S("OnClick") + "\x07" + S("Button1Click") + std::string(3, '\0');
    ReadRoot(bytes, &form);
    auto* b = dynamic_cast<TTestControl*>(form.FindComponent("Button1"));
    ASSERT_TRUE(b && b->OnClick);
    b->OnClick(b);
    ASSERT_EQ(form.clicked.size(), 1u);
    EXPECT_EQ(form.clicked[0], b);
    // The binding is written back by its method's name, giving the same bytes.
    EXPECT_EQ(WriteRoot(&form), bytes);
    // A closure assigned in code has no name and is not stored.
    b->OnClick = [](TObject*) {};
    EXPECT_EQ(WriteRoot(&form).find("OnClick"), std::string::npos);
}

TEST(FilerComponent, LoadedRunsAfterFixupsInReadingOrder)
{
    TTestControl::loadedLog.clear();
    // Label1 refers forward to Panel2, which is read after it.
    std::string bytes = "TPF0" + S("TTestForm") + S("Form1") + std::string(1, '\0') + S("TTestControl") + S("Label1") +
                        S("Left") + "\x02\x00"s + S("Buddy") + "\x07" + S("Panel2") + std::string(2, '\0') +
                        S("TTestControl") + S("Panel2") + S("Left") + "\x02\x00"s + std::string(3, '\0');
    auto root = ReadRoot(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ClassName(), "TTestForm");
    // Label1's Loaded already sees Panel2 as its buddy, though Panel2 is read after it. References
    // are therefore fixed up before any Loaded runs, and Loaded calls follow reading order.
    EXPECT_EQ(TTestControl::loadedLog, (std::vector<std::string>{"Label1>Panel2", "Panel2"}));
}

struct ErrorCase {
    const char* name;
    std::string body;  // after the root's properties' end of list
    const char* expected;
};

TEST(FilerComponent, BadStreamsGiveErrorsThatNameThePlace)
{
    const std::string z(1, '\0');
    // Offsets count from the start of the stream. TPF0 (4) + S("TTestForm") (10) + S("Form1") (6)
    // + 00 gives 21, where the first child's class begins. Its class and name (13 + 3) put a
    // property name at 37, and after S("Caption") (8) the value tag sits at 45; after S("Left")
    // (5) it would sit at 42. A leading store takes 17 bytes, so a second child starts at 38 and
    // C1's property at 54. 04 00 00 01 00 is 65536. S1 and s1 count as the same name.
    const ErrorCase cases[] = {
        {"unknown class", S("TNoSuch") + S("X1") + z + z + z, "Class TNoSuch not found (reading X1 at offset 21)"},
        {"unknown property", S("TTestControl") + S("C1") + S("Colour") + "\x02\x01" + z + z + z,
         "Error reading C1.Colour (offset 37): Property Colour does not exist in TTestControl"},
        {"unknown nested property", S("TTestControl") + S("C1") + S("Pen.Depth") + "\x02\x01" + z + z + z,
         "Error reading C1.Pen.Depth (offset 37): Property Pen.Depth does not exist in TTestControl"},
        {"wrong value type", S("TTestControl") + S("C1") + S("Caption") + "\x02\x01" + z + z + z,
         "Error reading C1.Caption (offset 37): Invalid stream format: string expected at offset 45"},
        {"value out of range", S("TTestControl") + S("C1") + S("Max") + "\x04\x00\x00\x01\x00"s + z + z + z,
         "Error reading C1.Max (offset 37): Value 65536 out of range 0..65535"},
        {"unknown enum", S("TTestControl") + S("C1") + S("Pen.Style") + "\x07" + S("lsWavy") + z + z + z,
         "Error reading C1.Pen.Style (offset 37): Invalid property value lsWavy"},
        {"unknown set element", S("TTestControl") + S("C1") + S("Fx") + "\x0B" + S("fxBlur") + z + z + z + z,
         "Error reading C1.Fx (offset 37): Invalid set element fxBlur"},
        {"unknown method", S("TTestControl") + S("C1") + S("OnClick") + "\x07" + S("NoHandler") + z + z + z,
         "Error reading C1.OnClick (offset 37): Method NoHandler not found in TTestForm"},
        {"method of the wrong type", S("TTestControl") + S("C1") + S("OnClick") + "\x07" + S("WrongSignature") + z + z + z,
         "Error reading C1.OnClick (offset 37): Method WrongSignature does not have the parameters of OnClick"},
        {"unresolved reference", S("TTestControl") + S("C1") + S("Buddy") + "\x07" + S("Ghost") + z + z + z,
         "Error reading C1.Buddy (offset 37): component Ghost not found"},
        {"reference of the wrong class", S("TTestStore") + S("S1") + z + z + "\x09" + S("TTestControl") + S("C1") +
                                             S("Buddy") + "\x07" + S("S1") + z + z + z,
         "Error reading C1.Buddy (offset 54): S1 is a TTestStore and cannot be assigned"},
        {"duplicate name", S("TTestStore") + S("S1") + z + z + "\x09" + S("TTestStore") + S("s1") + z + z + "\x09" + z,
         "Error reading s1 at offset 38: A component named s1 already exists"},
        {"object given a value", S("TTestControl") + S("C1") + S("Pen") + "\x02\x01" + z + z + z,
         "Error reading C1.Pen (offset 37): Property Pen holds an object and takes no value"},
        {"truncated", S("TTestControl") + S("C1") + S("Left"),
         "Error reading C1.Left (offset 37): Invalid stream format: value expected at offset 42 (end of stream)"},
    };
    // Either exception type is accepted as long as the message matches, and no component left in
    // the form may keep csLoading or csReading.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "TPF0" + S("TTestForm") + S("Form1") + z + c.body;
        TTestForm form(nullptr);
        try {
            ReadRoot(bytes, &form);
            ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.expected);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.expected);
        }
        for (int i = 0; i < form.ComponentCount(); ++i)
            EXPECT_EQ(form.Components(i)->ComponentState() & (csLoading | csReading), 0u);
    }
}

// The first stream fails after C1 was created inside a newly made root; the second fails at the
// root's own class.
TEST(FilerComponent, FailedReadOfANewRootLeavesNothingBehind)
{
    // Under the sanitizer a leak of the created root or its children fails this test.
    std::string bytes = "TPF0" + S("TTestForm") + S("Form1") + std::string(1, '\0') + S("TTestControl") + S("C1") +
                        S("Left") + "\x02\x01" + std::string(2, '\0') + S("TNoSuch") + S("X");
    EXPECT_THROW(ReadRoot(bytes), EClassNotFound);
    EXPECT_THROW(ReadRoot("TPF0" + S("TNoSuch") + S("X")), EClassNotFound);
}

TEST(FilerComponent, DeeplyNestedComponentsAreRefused)
{
    std::string bytes = "TPF0" + S("TTestForm") + S("Form1") + std::string(1, '\0');
    // Each store has an empty name, and its 00 ends its properties, so the next class name starts
    // a child of it. A thousand of these nest deeper than the reader accepts.
    for (int i = 0; i < 1000; ++i) bytes += S("TTestStore") + S("") + std::string(1, '\0');
    try {
        ReadRoot(bytes);
        FAIL() << "accepted";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("nested too deeply"), std::string::npos) << e.Message();
    }
}

TEST(FilerComponent, ColoursUseTheNamesTheirOwnerRegisters)
{
    // The map turns clBtnFace and clNavy into values, but turns only 0x8000000F back into a name.
    // When writing, every other colour stays an integer.
    TIdentMap names;
    names.ToValue = [](const std::string& id, int32_t& v) {
        if (id == "clBtnFace") v = static_cast<int32_t>(0x8000000Fu);
        else if (id == "clNavy") v = 0x800000;
        else return false;
        return true;
    };
    names.ToIdent = [](int32_t v, std::string& id) {
        if (v == static_cast<int32_t>(0x8000000Fu)) id = "clBtnFace";
        else return false;
        return true;
    };
    RegisterIdentMap("TColor", names);
    auto form = SampleForm();
    auto* label = dynamic_cast<TTestControl*>(form->FindComponent("Label1"));
    auto* panel = dynamic_cast<TTestControl*>(form->FindComponent("Panel1"));
    // 0x123456 has no name, so Panel1's colour is written as 04 56 34 12 00.
    panel->Pen()->Fill()->SetColor(0x123456);
    std::string bytes = WriteRoot(form.get());
    EXPECT_NE(bytes.find(S("Pen.Fill.Color") + "\x07" + S("clBtnFace")), std::string::npos);
    EXPECT_NE(bytes.find(S("Pen.Fill.Color") + "\x04\x56\x34\x12\x00"s), std::string::npos);
    // A name in the stream is looked up too.
    std::string navy = bytes;
    // The first clBtnFace is Label1's, since Panel1's colour has no name. The replace swaps the 10
    // bytes of S("clBtnFace") for S("clNavy") plus three spaces, and the erase drops the spaces,
    // leaving S("clNavy") in its place.
    size_t at = navy.find(S("clBtnFace"));
    navy.replace(at, 10, S("clNavy") + std::string(3, ' '));
    navy.erase(at + 7, 3);
    TTestForm back(nullptr);
    ReadRoot(navy, &back);
    EXPECT_EQ(dynamic_cast<TTestControl*>(back.FindComponent("Label1"))->Pen()->Fill()->Color(), 0x800000u);
    (void)label;
    // Registration is by type name and outlives this test, so the map is replaced with one that
    // knows no names.
    RegisterIdentMap("TColor", TIdentMap{[](const std::string&, int32_t&) { return false; },
                                         [](int32_t, std::string&) { return false; }});
}

TEST(FilerComponent, UnknownPropertiesCanBeSkippedOnRequest)
{
    // OldProp's value is a list (01) holding 02 01 and 06 01 x, closed by 00. Because the handler
    // reports it handled, the reader skips the whole value and goes on to Left = 7.
    std::string bytes = "TPF0" + S("TTestForm") + S("Form1") + std::string(1, '\0') + S("TTestControl") + S("C1") +
                        S("OldProp") + "\x01\x02\x01\x06\x01x" + std::string(1, '\0') + S("Left") + "\x02\x07" +
                        std::string(3, '\0');
    TTestForm form(nullptr);
    TStringStream s(bytes);
    TReader r(s);
    std::vector<std::string> skipped;
    r.OnPropertyNotFound = [&](TReader&, TPersistent*, const std::string& path, bool& handled) {
        skipped.push_back(path);
        handled = true;
    };
    r.ReadRootComponent(&form);
    EXPECT_EQ(skipped, std::vector<std::string>{"OldProp"});
    EXPECT_EQ(dynamic_cast<TTestControl*>(form.FindComponent("C1"))->Left(), 7);
}

}  // namespace
