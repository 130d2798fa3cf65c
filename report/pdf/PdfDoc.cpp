/*
 * Writes a PDF document. TPdfDoc builds the catalog, information dictionary, pages tree, outlines,
 * fonts and images as objects held by a TPdfXref. SaveToStream then writes the header, each object
 * with its recorded byte offset, the cross-reference table and the trailer. Flate compression runs
 * on a small pool of worker threads: images are packed when added, finished page contents are
 * copied and compressed in batches as pages are added, and the remaining streams are compressed
 * just before writing. Job errors are held by the pool and rethrown by its next Wait, which
 * SaveToStream calls before anything is written.
 */
#include "report/pdf/PdfDoc.h"

#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfFonts.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

// A few threads working off a queue of jobs; the first error of a job is
// raised by the next Wait.
class TPdfCompressPool {
public:
    // Starts the given number of threads at once, each looping in Run until the pool is destroyed.
    explicit TPdfCompressPool(unsigned threads)
    {
        for (unsigned t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { Run(); });
    }

    // Setting the stop flag and clearing the queue under the lock means queued jobs are dropped.
    // Jobs already running finish before join returns, because Run only checks the flag after it
    // has taken the lock again.
    ~TPdfCompressPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_jobs.clear();
        }
        m_work.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    TPdfCompressPool(const TPdfCompressPool&) = delete;
    TPdfCompressPool& operator=(const TPdfCompressPool&) = delete;

    // The job is queued under the lock and one idle worker is woken. A job may throw; its error is
    // kept for Wait rather than ending the thread.
    void Add(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_work.notify_one();
    }

    // Blocks until the queue is empty and no job is still running. It then rethrows the first
    // stored error once, clearing it so the next Wait starts clean. Waiting on m_busy as well as
    // the queue matters: a job already popped but still running would otherwise let Wait return
    // early.
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && m_busy == 0; });
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    // The lock is held everywhere except while a job runs. After a stop, queued jobs are not
    // started, since the stop check comes before the pop.
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Counted before unlocking so Wait sees the job as pending while it runs outside the
            // lock.
            ++m_busy;
            lock.unlock();
            std::exception_ptr error;
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            // Only the first error is kept; later ones from other jobs are dropped.
            if (error && !m_error)
                m_error = error;
            --m_busy;
            // The last job to finish wakes every waiter in Wait.
            if (m_jobs.empty() && m_busy == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    // Signalled when jobs arrive or on stop; workers wait on it.
    std::condition_variable m_work;
    // Signalled when the queue is empty and nothing runs; Wait waits on it.
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    // Number of jobs popped but not yet finished.
    std::size_t m_busy = 0;
    bool m_stop = false;
    // First exception thrown by any job since the last Wait.
    std::exception_ptr m_error;
    std::vector<std::thread> m_threads;
};

namespace {

// The position of the stream as the cross-reference table holds it: a file
// past the offsets it can hold fails instead of pointing nowhere.
std::int32_t byteOffset(const TPdfByteStream& stream)
{
    // The offset must fit a signed 32-bit value (at most 2147483647), since entries and the
    // trailer store it as int32.
    const std::int64_t position = stream.GetPosition();
    if (position < 0 || position > std::numeric_limits<std::int32_t>::max())
        throw EPdfInvalidValue("Das PDF-Dokument wird größer als 2 GB und kann nicht geschrieben werden.");
    return static_cast<std::int32_t>(position);
}

void setOrAddName(TPdfDictionary& dictionary, const std::string& key, const char* name)
{
    // An existing name entry is updated in place, so repeated calls keep a single key.
    if (TPdfName* const existing = dictionary.PdfNameByName(key))
        existing->SetValue(name);
    else
        dictionary.AddNameItem(key, name);
}

TPdfDictionary& viewerPreferences(TPdfDictionary& catalog)
{
    // Created on first use, so later preference setters share one dictionary.
    if (TPdfDictionary* const existing = catalog.PdfDictionaryByName("ViewerPreferences"))
        return *existing;
    return *catalog.AddItem("ViewerPreferences", std::make_unique<TPdfDictionary>(catalog.ObjectMgr()));
}

const TPdfDictionary* xObjectAttributes(const TPdfObject* object)
{
    // Yields null for null or any object that is not an XObject stream.
    const auto* const stream = dynamic_cast<const TPdfXObject*>(object);
    return stream ? &stream->Attributes() : nullptr;
}

// Compresses the Flate streams of the document on the workers before they
// are written one after the other; large images make deflate the bulk of
// saving. The output is the same as compressing while writing.
void compressAhead(TPdfXref& xref, TPdfCompressPool* pool)
{
    std::vector<TPdfStream*> streams;
    std::size_t total = 0;
    // Starts at 1 because entry 0 is the free entry, which has no object.
    for (int i = 1; i < xref.ItemCount(); ++i) {
        auto* const stream = dynamic_cast<TPdfStream*>(xref.Items(i).Value());
        // Streams already packed or prepared, such as images packed when added or page contents
        // applied from batches, are skipped here.
        if (stream && !stream->IsPacked() && !stream->IsPrepared() && stream->IsFlate()) {
            streams.push_back(stream);
            total += stream->Stream().Size();
        }
    }
    // Without a pool, with fewer than two streams, or with under 1 MiB (1048576 bytes) of raw data
    // in total, the streams stay unprepared and are compressed while being written.
    if (!pool || streams.size() < 2 || total < (1u << 20))
        return;
    // A job per batch keeps the queue short for documents of many pages.
    constexpr std::size_t kBatch = 16;
    // For example, 40 streams make three jobs covering 0..15, 16..31 and 32..39.
    for (std::size_t first = 0; first < streams.size(); first += kBatch) {
        const std::size_t last = std::min(streams.size(), first + kBatch);
        // The streams vector is captured by reference; this is only sound because Wait below
        // returns before the vector goes out of scope.
        pool->Add([&streams, first, last] {
            for (std::size_t i = first; i < last; ++i)
                streams[i]->PrepareData();
        });
    }
    // Rethrows the first failed preparation, which SaveToStream then handles.
    pool->Wait();
}

} // namespace

TPdfCompressPool* TPdfDoc::Pool()
{
    // The pool is created lazily and kept until FreeDoc. With no pool, the thread count is worked
    // out again on each call.
    if (!m_pool) {
        // At most four workers. A machine reporting 0 or 1 threads gets no pool, so callers
        // compress on their own thread; for example, 8 hardware threads give a pool of 4.
        const unsigned threads = std::min(4u, std::thread::hardware_concurrency());
        if (threads < 2)
            return nullptr;
        m_pool = std::make_unique<TPdfCompressPool>(threads);
    }
    return m_pool.get();
}

// Page contents go to the workers in batches of this size once a page is
// finished, so that large documents are compressed while they grow; small
// ones never start the workers for it.
constexpr std::size_t kContentBatchBytes = 256u << 10;

void TPdfDoc::CompressFinishedPage()
{
    // Called from AddPage while the canvas still holds the previous page, so this is the contents
    // of the page just finished; on the first page there is none.
    TPdfStream* const contents = m_canvas->Contents();
    if (!contents || contents->IsPacked() || !contents->IsFlate())
        return;
    m_finishedContents.push_back(contents);
    // Sizes are raw bytes. Pages are held back until 256 KiB have built up, so a few small pages
    // never start the pool.
    m_finishedBytes += contents->Stream().Size();
    if (m_finishedBytes < kContentBatchBytes)
        return;
    TPdfCompressPool* const pool = Pool();
    if (!pool)
        return;
    // The batch is stored as an owned vector so its address stays fixed while a worker uses it,
    // even if m_contentBatches grows.
    auto batch = std::make_unique<std::vector<TPdfStreamCopy>>();
    batch->reserve(m_finishedContents.size());
    for (TPdfStream* const stream : m_finishedContents)
        batch->emplace_back(*stream);
    m_finishedContents.clear();
    m_finishedBytes = 0;
    std::vector<TPdfStreamCopy>* const copies = batch.get();
    m_contentBatches.push_back(std::move(batch));
    // The job holds only the raw pointer; the batch stays alive in m_contentBatches until Apply or
    // DropCompressedPages, and FreeDoc destroys the pool before dropping batches.
    pool->Add([copies] {
        for (TPdfStreamCopy& copy : *copies)
            copy.Compress();
    });
}

// Must only run after the pool's Wait, since the copies may still be being compressed. Each copy
// then hands its result back to its stream, and the batches are released.
void TPdfDoc::ApplyCompressedPages()
{
    for (const auto& batch : m_contentBatches) {
        for (TPdfStreamCopy& copy : *batch)
            copy.Apply();
    }
    DropCompressedPages();
}

// Releases batches without applying them; used on failure and by FreeDoc.
void TPdfDoc::DropCompressedPages()
{
    m_contentBatches.clear();
    m_finishedContents.clear();
    m_finishedBytes = 0;
}

const char* PdfPageLayoutName(TPdfPageLayout layout)
{
    // Each switch maps an enumeration value to its PDF name. Values outside the enumerators fall
    // back to the first name instead of returning null.
    switch (layout) {
    case TPdfPageLayout::plSinglePage: return "SinglePage";
    case TPdfPageLayout::plOneColumn: return "OneColumn";
    case TPdfPageLayout::plTwoColumnLeft: return "TwoColumnLeft";
    case TPdfPageLayout::plTwoColumnRight: return "TwoColumnRight";
    }
    return "SinglePage";
}

const char* PdfPageModeName(TPdfPageMode mode)
{
    switch (mode) {
    case TPdfPageMode::pmUseNone: return "UseNone";
    case TPdfPageMode::pmUseOutlines: return "UseOutlines";
    case TPdfPageMode::pmUseThumbs: return "UseThumbs";
    case TPdfPageMode::pmFullScreen: return "FullScreen";
    }
    return "UseNone";
}

const char* PdfViewerPreferenceName(TPdfViewerPreference preference)
{
    switch (preference) {
    case TPdfViewerPreference::vpHideToolbar: return "HideToolbar";
    case TPdfViewerPreference::vpHideMenubar: return "HideMenubar";
    case TPdfViewerPreference::vpHideWindowUI: return "HideWindowUI";
    case TPdfViewerPreference::vpFitWindow: return "FitWindow";
    case TPdfViewerPreference::vpCenterWindow: return "CenterWindow";
    }
    return "HideToolbar";
}

const char* PdfDestinationTypeName(int destinationType)
{
    // Index order is the destination type number, so 0 is "XYZ" and 4 is "FitR"; any other number
    // throws.
    static const char* const names[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    if (destinationType < 0 || destinationType > 7)
        throw EPdfInvalidValue("PdfDestinationTypeName --invalid destination type.");
    return names[destinationType];
}

// ---- header, trailer, cross-reference table ----

void TPdfHeader::WriteToStream(TPdfByteStream& stream) const
{
    // The version line; the trailing bytes are written exactly as shown.
    stream.Write("%PDF-1.2 \r\n");
}

TPdfTrailer::TPdfTrailer() : m_attributes(std::make_unique<TPdfDictionary>())
{
    // Starts at 0; SaveToStream sets it to the number of table entries just before writing the
    // trailer.
    m_attributes->AddItem("Size", std::make_unique<TPdfNumber>(0));
}

void TPdfTrailer::WriteToStream(TPdfByteStream& stream)
{
    stream.Write("trailer\r\n");
    m_attributes->WriteValueToStream(stream);
    char tail[48];
    // The doubled percent signs print as a literal "%%EOF". The 48-byte buffer holds the 22 fixed
    // characters plus any int32 address.
    const int n = std::snprintf(tail, sizeof tail, "\r\nstartxref\r\n%d\r\n%%%%EOF\r\n", m_xrefAddress);
    stream.Write(tail, static_cast<std::size_t>(n));
}

TPdfXrefEntry::TPdfXrefEntry(std::unique_ptr<TPdfObject> value) : m_value(std::move(value)) {}

// Offset is 10 digits, generation 5 digits, then the type letter and CRLF, always 20 characters.
// The free entry with offset -1 and generation 65535 becomes "0000000000 65535 f" plus CRLF. An
// empty type is written as free.
void TPdfXrefEntry::AppendLine(std::string& out) const
{
    char line[24];
    const long long offset = ByteOffset < 0 ? 0 : ByteOffset;
    std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", offset, GenerationNumber,
                  EntryType.empty() ? 'f' : EntryType[0]);
    out.append(line, 20);
}

// Entry 0 is the head of the free list, which the table requires, so the first added object gets
// number 1.
TPdfXref::TPdfXref()
{
    auto free = std::make_unique<TPdfXrefEntry>(nullptr);
    free->EntryType = "f";
    free->ByteOffset = -1;
    free->GenerationNumber = 65535;
    m_entries.push_back(std::move(free));
}

void TPdfXref::AddObject(std::unique_ptr<TPdfObject> object)
{
    // Only direct objects are accepted; each receives the next number, the current entry count,
    // before it is stored.
    if (!object || object->ObjectType() != TPdfObjectType::otDirect)
        throw EPdfInvalidOperation("AddObject --wrong object type.");
    object->SetObjectNumber(static_cast<std::int32_t>(m_entries.size()));
    const std::int32_t generation = object->GenerationNumber();
    auto entry = std::make_unique<TPdfXrefEntry>(std::move(object));
    entry->EntryType = "n";
    entry->GenerationNumber = generation;
    m_entries.push_back(std::move(entry));
}

TPdfObject* TPdfXref::GetObject(std::int32_t objectNumber) const
{
    // Out-of-range numbers give null; number 0 gives the free entry's null value.
    if (objectNumber < 0 || static_cast<std::size_t>(objectNumber) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<std::size_t>(objectNumber)]->Value();
}

// ---- information and catalog ----

void TPdfInfo::SetAuthor(const std::string& value)
{
    // Each setter stores the value as a text string under its information dictionary key.
    m_data->AddItem("Author", std::make_unique<TPdfText>(value));
}

void TPdfInfo::SetCreator(const std::string& value)
{
    m_data->AddItem("Creator", std::make_unique<TPdfText>(value));
}

void TPdfInfo::SetTitle(const std::string& value)
{
    m_data->AddItem("Title", std::make_unique<TPdfText>(value));
}

void TPdfInfo::SetSubject(const std::string& value)
{
    m_data->AddItem("Subject", std::make_unique<TPdfText>(value));
}

void TPdfInfo::SetKeywords(const std::string& value)
{
    m_data->AddItem("Keywords", std::make_unique<TPdfText>(value));
}

void TPdfInfo::SetCreationDate(const TPdfDateTime& value)
{
    // Dates are turned into their PDF string form before being stored as text.
    m_data->AddItem("CreationDate", std::make_unique<TPdfText>(PdfDateString(value)));
}

void TPdfInfo::SetModDate(const TPdfDateTime& value)
{
    m_data->AddItem("ModDate", std::make_unique<TPdfText>(PdfDateString(value)));
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout value)
{
    // Layout and mode keys are updated in place through setOrAddName.
    setOrAddName(*m_data, "PageLayout", PdfPageLayoutName(value));
}

void TPdfCatalog::SetPageMode(TPdfPageMode value)
{
    setOrAddName(*m_data, "PageMode", PdfPageModeName(value));
}

void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode value)
{
    TPdfDictionary& preferences = viewerPreferences(*m_data);
    // UseNone and FullScreen remove the key instead of writing it, but the ViewerPreferences
    // dictionary is still created.
    if (value == TPdfPageMode::pmUseNone || value == TPdfPageMode::pmFullScreen)
        preferences.RemoveItem("NonFullScreenPageMode");
    else
        setOrAddName(preferences, "NonFullScreenPageMode", PdfPageModeName(value));
}

// Rewrites all five flags on each call: those in the set become true and the rest are removed. For
// example, {vpFitWindow} leaves only FitWindow true.
void TPdfCatalog::SetViewerPreference(const TPdfViewerPreferences& value)
{
    TPdfDictionary& preferences = viewerPreferences(*m_data);
    for (const auto preference :
         {TPdfViewerPreference::vpHideToolbar, TPdfViewerPreference::vpHideMenubar,
          TPdfViewerPreference::vpHideWindowUI, TPdfViewerPreference::vpFitWindow,
          TPdfViewerPreference::vpCenterWindow}) {
        if (value.count(preference))
            preferences.AddItem(PdfViewerPreferenceName(preference), std::make_unique<TPdfBoolean>(true));
        else
            preferences.RemoveItem(PdfViewerPreferenceName(preference));
    }
}

void TPdfCatalog::SetPages(TPdfDictionary* pages)
{
    // Anything not typed "Pages" is ignored without error, leaving the catalog unchanged.
    if (DictionaryType(pages) == "Pages")
        m_data->AddItem("Pages", pages);
}

void TPdfCatalog::SaveOpenAction()
{
    // Rebuilt from the destination at each save, so changes made to it after SetOpenAction appear
    // in the file.
    if (m_openAction)
        m_data->AddItem("OpenAction", m_openAction->GetValue());
    else
        m_data->RemoveItem("OpenAction");
}

// ---- destinations ----

TPdfDestination::TPdfDestination(TPdfDoc* doc) : m_doc(doc)
{
    // Needs an open document, because the destination targets the canvas's page at the time it is
    // built.
    if (!doc || !doc->HasDoc())
        throw EPdfInvalidOperation("TPdfDestination --cannot destination object.");
    m_page = doc->GetCanvas()->Page();
}

void TPdfDestination::SetDestinationType(int value)
{
    // Called only for its check: an out-of-range type throws before the field changes.
    PdfDestinationTypeName(value);
    m_destinationType = value;
}

std::int32_t TPdfDestination::GetElement(int index) const
{
    if (index < 0 || index > 3)
        throw EPdfInvalidValue("GetElement --invalid index.");
    return m_values[index];
}

void TPdfDestination::SetElement(int index, std::int32_t value)
{
    if (index < 0 || index > 3)
        throw EPdfInvalidValue("SetElement --invalid index.");
    // Every negative value is stored as -1.
    m_values[index] = value < 0 ? -1 : value;
}

void TPdfDestination::SetZoom(float value)
{
    // The range 0 to 20 is inclusive at both ends.
    if (value < 0)
        throw EPdfInvalidValue("Zoom property cannot set to under 0.");
    if (value > 20)
        throw EPdfInvalidValue("Zoom property cannot set to over 20.");
    m_zoom = value;
}

int TPdfDestination::PageHeight() const
{
    if (m_page) {
        // Reads the fourth MediaBox value, the upper y.
        if (const TPdfArray* const box = m_page->PdfArrayByName("MediaBox")) {
            if (const auto* const height = dynamic_cast<const TPdfNumber*>(box->Items(3)))
                return height->Value();
        }
    }
    // The default height is in layout units; the destination wants points.
    return roundHalfEven(m_doc->DefaultPageHeight() * 0.5);
}

std::unique_ptr<TPdfArray> TPdfDestination::GetValue() const
{
    auto array = std::make_unique<TPdfArray>(m_doc->Xref());
    // A destination made without a current page starts with its type name.
    if (m_page)
        array->AddItem(m_page);
    array->AddItem(std::make_unique<TPdfName>(PdfDestinationTypeName(m_destinationType)));
    auto number = [&](int index) { array->AddItem(std::make_unique<TPdfNumber>(m_values[index])); };
    // Fit (1) and FitB (5) take no numbers and fall to default. For example, FitH with top 700
    // gives [page /FitH 700].
    switch (m_destinationType) {
    case 0: // XYZ left top zoom
        number(0);
        number(1);
        array->AddItem(std::make_unique<TPdfReal>(m_zoom < 0 ? 0.0 : static_cast<double>(m_zoom)));
        break;
    case 2: // FitH top
    case 6: // FitBH top
        number(1);
        break;
    case 3: // FitV left
    case 7: // FitBV left
        number(0);
        break;
    case 4: // FitR left bottom right top
        // FitR wants left, bottom, right, top, which are elements 0, 3, 2 and 1.
        number(0);
        number(3);
        number(2);
        number(1);
        break;
    default:
        break;
    }
    return array;
}

// ---- outlines ----

TPdfOutlineEntry* TPdfOutlineEntry::CreateEntry()
{
    // The child's dictionary is registered with the document's objects, while the child object
    // itself is owned by this entry's m_children.
    auto entry = std::make_unique<TPdfOutlineEntry>(m_doc);
    TPdfXref* const xref = m_doc->Xref();
    entry->SetData(xref->Add(std::make_unique<TPdfDictionary>(xref)));
    entry->m_parent = this;
    // Appends to the sibling chain: the new entry follows the old last child, or becomes the first
    // when there were none.
    entry->m_prev = m_last;
    if (m_last)
        m_last->m_next = entry.get();
    else
        m_first = entry.get();
    m_last = entry.get();
    m_children.push_back(std::move(entry));
    return m_last;
}

namespace {

// Entries shown below an entry: children, and theirs when opened.
int visibleCount(const TPdfOutlineEntry& entry)
{
    // Counts each child, and recurses only into opened ones. A root with A opened holding two
    // children and B closed holding one counts A, its two and B, for a total of 4.
    int count = 0;
    for (const TPdfOutlineEntry* child = entry.First(); child; child = child->Next()) {
        ++count;
        if (child->Opened())
            count += visibleCount(*child);
    }
    return count;
}

} // namespace

void TPdfOutlineEntry::Save()
{
    // Recomputed at save time, so opening or closing entries before saving is reflected.
    m_count = visibleCount(*this);
    m_data->AddItem("Title", std::make_unique<TPdfText>(m_title));
    if (m_parent)
        m_data->AddItem("Parent", m_parent->Data());
    if (m_prev)
        m_data->AddItem("Prev", m_prev->Data());
    if (m_next)
        m_data->AddItem("Next", m_next->Data());
    if (m_first) {
        m_data->AddItem("First", m_first->Data());
        m_data->AddItem("Last", m_last->Data());
        // Count is written only for entries with children; a closed entry stores the negated
        // count, e.g. -3.
        m_data->AddItem("Count", std::make_unique<TPdfNumber>(m_opened ? m_count : -m_count));
    }
    if (m_dest)
        m_data->AddItem("Dest", m_dest->GetValue());
    // Parents write before children; each child fills in its own links.
    for (const auto& child : m_children)
        child->Save();
}

std::unique_ptr<TPdfOutlineRoot> TPdfOutlineRoot::CreateRoot(TPdfDoc* doc)
{
    std::unique_ptr<TPdfOutlineRoot> root(new TPdfOutlineRoot(doc));
    TPdfXref* const xref = doc->Xref();
    root->SetData(xref->Add(std::make_unique<TPdfDictionary>(xref)));
    root->Data()->AddNameItem("Type", "Outlines");
    // The root counts as opened, so its Count below is never negative.
    root->m_opened = true;
    root->m_count = 0;
    return root;
}

void TPdfOutlineRoot::Save()
{
    m_count = visibleCount(*this);
    m_data->AddItem("Count", std::make_unique<TPdfNumber>(m_opened ? m_count : -m_count));
    if (m_first) {
        m_data->AddItem("First", m_first->Data());
        m_data->AddItem("Last", m_last->Data());
    }
    for (const auto& child : m_children)
        child->Save();
}

// ---- document ----

TPdfDoc::TPdfDoc() : m_canvas(std::make_unique<TPdfCanvas>(this)), m_clock(&PdfNow) {}

TPdfDoc::~TPdfDoc()
{
    FreeDoc();
}

void TPdfDoc::SetClock(TPdfClock clock)
{
    // An empty clock falls back to the system clock, so m_clock is always callable.
    m_clock = clock ? std::move(clock) : TPdfClock(&PdfNow);
}

void TPdfDoc::NewDoc()
{
    // Any previous document is released first, along with the pool and pending page batches.
    FreeDoc();
    m_xref = std::make_unique<TPdfXref>();
    m_header = std::make_unique<TPdfHeader>();
    m_trailer = std::make_unique<TPdfTrailer>();
    m_xObjectList = std::make_unique<TPdfArray>(m_xref.get());
    // Clears measuring mode that CreateMeasuringCanvas may have set.
    m_canvas->SetMeasureOnly(false);

    TPdfXref* const xref = m_xref.get();
    // Objects are added in this order: catalog, outlines if enabled, information, pages tree. The
    // trailer refers to the catalog as Root and to the information dictionary as Info.
    auto* const catalogData = xref->Add(std::make_unique<TPdfDictionary>(xref));
    catalogData->AddNameItem("Type", "Catalog");
    m_trailer->Attributes().AddItem("Root", catalogData);
    auto catalog = std::make_unique<TPdfCatalog>();
    catalog->SetData(catalogData);
    m_root = catalog.get();
    m_objectList.push_back(std::move(catalog));

    // Outlines exist only if SetUseOutlines was true before NewDoc; changing it later does not
    // create or remove them.
    if (m_useOutlines) {
        auto outlineRoot = TPdfOutlineRoot::CreateRoot(this);
        catalogData->AddItem("Outlines", outlineRoot->Data());
        m_outlineRoot = outlineRoot.get();
        m_objectList.push_back(std::move(outlineRoot));
    }

    auto* const infoData = xref->Add(std::make_unique<TPdfDictionary>(xref));
    infoData->AddItem("Producer", std::make_unique<TPdfText>("QuorvaPdf version 0.9"));
    m_trailer->Attributes().AddItem("Info", infoData);
    auto info = std::make_unique<TPdfInfo>();
    info->SetData(infoData);
    m_info = info.get();
    m_objectList.push_back(std::move(info));
    // The creation date is read from the clock once per document; ModDate is set at each save.
    m_info->SetCreationDate(m_clock());

    auto* const pages = xref->Add(std::make_unique<TPdfDictionary>(xref));
    pages->AddNameItem("Type", "Pages");
    pages->AddItem("Kids", std::make_unique<TPdfArray>(xref));
    pages->AddItem("Count", std::make_unique<TPdfNumber>(0));
    // SetPages accepts it because its Type is "Pages".
    m_currentPages = pages;
    m_root->SetPages(pages);
    m_hasDoc = true;
}

void TPdfDoc::FreeDoc()
{
    // Jobs still queued refer to objects of the document.
    m_pool.reset();
    DropCompressedPages();
    if (!m_hasDoc)
        return;
    m_canvas->SetPage(nullptr);
    m_xObjectList.reset();
    m_xObjectsByName.clear();
    // Fonts and wrapper objects are popped from the back, so they are destroyed in reverse order
    // of creation.
    while (!m_fontList.empty())
        m_fontList.pop_back();
    m_destinations.clear();
    while (!m_objectList.empty())
        m_objectList.pop_back();
    // The table owns every indirect object, so it is released only after everything pointing into
    // it.
    m_xref.reset();
    m_header.reset();
    m_trailer.reset();
    m_info = nullptr;
    m_root = nullptr;
    m_outlineRoot = nullptr;
    m_currentPages = nullptr;
    m_hasDoc = false;
}

void TPdfDoc::AddPage()
{
    // Requires NewDoc first.
    if (!m_currentPages)
        throw EPdfInvalidOperation("AddPage --current pages null.");
    // Must run before the canvas switches page, while it still holds the finished page's contents.
    CompressFinishedPage();
    TPdfXref* const xref = m_xref.get();
    auto* const page = xref->Add(std::make_unique<TPdfDictionary>(xref));
    TPdfArray* const kids = m_currentPages->PdfArrayByName("Kids");
    kids->AddItem(page);
    // Count always equals the number of kids after each page is added.
    m_currentPages->PdfNumberByName("Count")->SetValue(kids->ItemCount());

    page->AddNameItem("Type", "Page");
    page->AddItem("Parent", m_currentPages);
    // Layout units are halved into points: the defaults 1192 by 1684 give a 596 by 842 box.
    page->AddItem("MediaBox", TPdfArray::CreateNumArray(xref, {0, 0, roundHalfEven(m_defaultPageWidth * 0.5),
                                                              roundHalfEven(m_defaultPageHeight * 0.5)}));
    auto* const resources = page->AddItem("Resources", std::make_unique<TPdfDictionary>(xref));
    resources->AddItem("Font", std::make_unique<TPdfDictionary>(xref));
    resources->AddItem("XObject", std::make_unique<TPdfDictionary>(xref));
    auto* const procSet = resources->AddItem("ProcSet", std::make_unique<TPdfArray>(xref));
    procSet->AddItem(std::make_unique<TPdfName>("PDF"));
    procSet->AddItem(std::make_unique<TPdfName>("Text"));
    procSet->AddItem(std::make_unique<TPdfName>("ImageC"));
    auto* const contents = xref->Add(std::make_unique<TPdfStream>(xref));
    // Only with FlateDecode does the contents stream get the filter name and content compression
    // level; otherwise it is written raw.
    if (m_compressionMethod == TPdfCompressionMethod::cmFlateDecode) {
        contents->Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
        contents->SetCompressionLevel(kPdfContentLevel);
    }
    page->AddItem("Contents", contents);
    m_canvas->SetPage(page);
}

bool TPdfDoc::SaveToStream(TPdfByteStream& stream)
{
    if (!m_hasDoc)
        return false;
    // These steps fill in dictionaries that must be complete before any object is written.
    m_info->SetModDate(m_clock());
    m_root->SaveOpenAction();
    if (m_useOutlines && m_outlineRoot)
        m_outlineRoot->Save();
    for (const auto& font : m_fontList)
        font->PrepareSave();

    try {
        // Waits for image packing and page batches, rethrowing the first job error, then hands
        // compressed pages back to their streams.
        if (m_pool) {
            m_pool->Wait();
            ApplyCompressedPages();
        }
        // Compresses whatever Flate streams remain, on the pool if one can be started.
        compressAhead(*m_xref, Pool());
        stream.SetPosition(0);
        m_header->WriteToStream(stream);
        // Each entry's offset is taken just before its object is written, so the table points at
        // the object's first byte.
        for (int i = 1; i < m_xref->ItemCount(); ++i) {
            TPdfXrefEntry& entry = m_xref->Items(i);
            entry.ByteOffset = byteOffset(stream);
            entry.Value()->WriteObjectToStream(stream);
        }
    } catch (...) {
        // On any failure, pending batches are dropped and prepared stream data discarded before
        // rethrowing, so a later save starts from the raw streams.
        DropCompressedPages();
        // Data prepared for this save must not outlive it.
        for (int i = 1; i < m_xref->ItemCount(); ++i) {
            if (auto* const prepared = dynamic_cast<TPdfStream*>(m_xref->Items(i).Value()))
                prepared->DiscardPreparedData();
        }
        throw;
    }
    const int count = m_xref->ItemCount();
    m_trailer->SetXrefAddress(byteOffset(stream));
    // The table covers entry 0 as well; with 5 objects, count is 6 and the subsection header reads
    // "0 6".
    std::string table = "xref\r\n0 " + std::to_string(count) + "\r\n";
    // Each line is exactly 20 bytes, so this reserve covers the whole table.
    table.reserve(table.size() + static_cast<std::size_t>(count) * 20);
    for (int i = 0; i < count; ++i)
        m_xref->Items(i).AppendLine(table);
    stream.Write(table);
    // Size equals the entry count including the free entry.
    m_trailer->Attributes().PdfNumberByName("Size")->SetValue(count);
    m_trailer->WriteToStream(stream);
    return true;
}

TPdfCanvas* TPdfDoc::GetCanvas()
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("GetCanvas --Document is null");
    return m_canvas.get();
}

TPdfInfo* TPdfDoc::GetInfo()
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("GetInfo --this method can not use this state..");
    return m_info;
}

TPdfCatalog* TPdfDoc::GetRoot()
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("GetRoot --this method can not use this state..");
    return m_root;
}

TPdfOutlineRoot* TPdfDoc::GetOutlineRoot()
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("GetOutlineRoot --document is null..");
    // Also throws when outlines were not enabled at NewDoc.
    if (!m_useOutlines || !m_outlineRoot)
        throw EPdfInvalidOperation("GetOutlineRoot --not use outline mode..");
    return m_outlineRoot;
}

TPdfFont* TPdfDoc::GetFont(const std::string& name)
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("GetFont --document is null.");
    // Linear search by font name; on a miss the font is created and added.
    for (const auto& font : m_fontList) {
        if (font->Name() == name)
            return font.get();
    }
    return CreateFont(name);
}

TPdfFont* TPdfDoc::CreateFont(const std::string& name)
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("CreateFont --document is null.");
    const TPdfFontFactory factory = FindPdfFontClass(name);
    if (!factory)
        throw EPdfInvalidValue("CreateFont --font class not found: " + name);
    auto font = factory(m_xref.get(), name);
    // Resource names follow list position: the first font is F0, the third is F2.
    font->Data()->AddNameItem("Name", "F" + std::to_string(m_fontList.size()));
    m_fontList.push_back(std::move(font));
    return m_fontList.back().get();
}

void TPdfDoc::AddXObject(const std::string& name, std::unique_ptr<TPdfImage> image)
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("AddImage --document is null.");
    // The name is checked against registered XObjects before anything is added.
    if (GetXObject(name))
        throw EPdfException("AddImage --the image named " + name + " is already exists..");
    if (!image || DictionaryType(&image->Attributes()) != "XObject")
        throw EPdfException("AddImage --the image is not valid TPdfImage..");
    const TPdfName* const subtype = image->Attributes().PdfNameByName("Subtype");
    if (!subtype || subtype->Value() != "Image")
        throw EPdfException("AddImage --the image is not valid TPdfImage..");
    // Read before the move, since image is empty afterwards.
    const bool flate = image->IsFlate();
    TPdfImage* const added = m_xref->Add(std::move(image));
    RegisterXObject(added, name);
    // Compressed on a worker while the document grows; the raw pixels go.
    if (TPdfCompressPool* const pool = Pool())
        pool->Add([added, flate] { added->PackData(flate); });
    else
        added->PackData(flate);
}

void TPdfDoc::RegisterXObject(TPdfObject* object, const std::string& name)
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("RegisterXObject --document is null.");
    if (!object)
        throw EPdfInvalidValue("RegisterXObject --AObject is null");
    auto* const stream = dynamic_cast<TPdfXObject*>(object);
    if (!stream || DictionaryType(&stream->Attributes()) != "XObject")
        throw EPdfInvalidValue("RegisterXObject --not XObject");
    // The object must be indirect and be the very object stored under its number in this
    // document's table.
    if (object->ObjectType() != TPdfObjectType::otIndirect || m_xref->GetObject(object->ObjectNumber()) != object)
        throw EPdfInvalidValue("RegisterXObject --object is not part of this document.");
    // An object that already has a Name is left unchanged and is not added under the new name.
    if (stream->Attributes().ValueByName("Name"))
        return;
    if (GetXObject(name))
        throw EPdfInvalidValue("RegisterXObject --dupulicate name: " + name);
    // The list, the Name entry and the map are updated together so GetXObject finds exactly the
    // registered objects.
    m_xObjectList->AddItem(object);
    stream->Attributes().AddNameItem("Name", name);
    m_xObjectsByName.emplace(name, stream);
}

void TPdfDoc::RegisterXObject(std::unique_ptr<TPdfObject> object, const std::string& name)
{
    if (!m_hasDoc)
        throw EPdfInvalidOperation("RegisterXObject --document is null.");
    if (!object)
        throw EPdfInvalidValue("RegisterXObject --AObject is null");
    // Checked before the object is added, so a rejected object is not added to the table.
    const TPdfDictionary* const attributes = xObjectAttributes(object.get());
    if (!attributes || DictionaryType(attributes) != "XObject")
        throw EPdfInvalidValue("RegisterXObject --not XObject");
    RegisterXObject(m_xref->Add(std::move(object)), name);
}

TPdfXObject* TPdfDoc::GetXObject(const std::string& name) const
{
    const auto it = m_xObjectsByName.find(name);
    return it == m_xObjectsByName.end() ? nullptr : it->second;
}

TPdfDestination* TPdfDoc::CreateDestination()
{
    // Destinations are owned by the document and freed with it; the returned pointer is valid
    // until FreeDoc.
    auto destination = std::make_unique<TPdfDestination>(this);
    m_destinations.push_back(std::move(destination));
    return m_destinations.back().get();
}

TPdfCanvas* TPdfDoc::CreateMeasuringCanvas()
{
    // Replaces any current document, then opens a single page so the canvas has a page to measure
    // against.
    NewDoc();
    AddPage();
    m_canvas->SetMeasureOnly(true);
    return m_canvas.get();
}
