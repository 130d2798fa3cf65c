#pragma once

// Document writer: cross-reference table, header, trailer, catalog, pages
// tree, information dictionary, fonts, images and the open action.
// Geometry is in layout units (half points); the file gets points.

#include "report/pdf/PdfTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

class TPdfCanvas;
class TPdfFont;
class TPdfDoc;

enum class TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum class TPdfViewerPreference { vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow };
using TPdfViewerPreferences = std::set<TPdfViewerPreference>;
enum class TPdfCompressionMethod { cmNone = 0, cmFlateDecode = 1 };

// PDF names of the enumerations and destination types (0 "XYZ" .. 7 "FitBV").
const char* PdfPageLayoutName(TPdfPageLayout layout);
const char* PdfPageModeName(TPdfPageMode mode);
const char* PdfViewerPreferenceName(TPdfViewerPreference preference);
const char* PdfDestinationTypeName(int destinationType);

class TPdfHeader {
public:
    void WriteToStream(TPdfByteStream& stream) const;
};

class TPdfTrailer {
public:
    TPdfTrailer();
    void WriteToStream(TPdfByteStream& stream);
    TPdfDictionary& Attributes() { return *m_attributes; }
    std::int32_t XrefAddress() const { return m_xrefAddress; }
    void SetXrefAddress(std::int32_t value) { m_xrefAddress = value; }

private:
    std::unique_ptr<TPdfDictionary> m_attributes;
    std::int32_t m_xrefAddress = 0;
};

class TPdfXrefEntry {
public:
    explicit TPdfXrefEntry(std::unique_ptr<TPdfObject> value);
    std::string EntryType;
    std::int32_t ByteOffset = -1;
    std::int32_t GenerationNumber = 0;
    TPdfObject* Value() const { return m_value.get(); }
    // The 20-byte table line.
    void AppendLine(std::string& out) const;

private:
    std::unique_ptr<TPdfObject> m_value;
};

// Owns every indirect object; numbers run 1, 2, 3 in order of registration.
class TPdfXref final : public TPdfObjectMgr {
public:
    TPdfXref();
    void AddObject(std::unique_ptr<TPdfObject> object) override;
    TPdfObject* GetObject(std::int32_t objectNumber) const override;
    int ItemCount() const { return static_cast<int>(m_entries.size()); }
    TPdfXrefEntry& Items(int index) { return *m_entries[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::unique_ptr<TPdfXrefEntry>> m_entries;
};

class TPdfDictionaryWrapper {
public:
    virtual ~TPdfDictionaryWrapper() = default;
    virtual void SetData(TPdfDictionary* data) { m_data = data; }
    TPdfDictionary* Data() const { return m_data; }

protected:
    TPdfDictionary* m_data = nullptr;
};

class TPdfInfo final : public TPdfDictionaryWrapper {
public:
    void SetAuthor(const std::string& value);
    void SetCreator(const std::string& value);
    void SetTitle(const std::string& value);
    void SetSubject(const std::string& value);
    void SetKeywords(const std::string& value);
    void SetCreationDate(const TPdfDateTime& value);
    void SetModDate(const TPdfDateTime& value);
};

class TPdfDestination;

class TPdfCatalog final : public TPdfDictionaryWrapper {
public:
    void SetPageLayout(TPdfPageLayout value);
    void SetPageMode(TPdfPageMode value);
    void SetNonFullScreenPageMode(TPdfPageMode value);
    void SetViewerPreference(const TPdfViewerPreferences& value);
    void SetPages(TPdfDictionary* pages);
    void SaveOpenAction();
    TPdfDestination* OpenAction() const { return m_openAction; }
    void SetOpenAction(TPdfDestination* value) { m_openAction = value; }

private:
    TPdfDestination* m_openAction = nullptr;
};

class TPdfDestination {
public:
    explicit TPdfDestination(TPdfDoc* doc);
    TPdfDoc* Doc() const { return m_doc; }
    TPdfDictionary* Page() const { return m_page; }
    int DestinationType() const { return m_destinationType; }
    void SetDestinationType(int value);
    std::int32_t GetElement(int index) const;
    // Index 0 left, 1 top, 2 right, 3 bottom; negative values become -1.
    void SetElement(int index, std::int32_t value);
    float Zoom() const { return m_zoom; }
    void SetZoom(float value);
    // Height of the page in points.
    int PageHeight() const;
    // The destination array, direct.
    std::unique_ptr<TPdfArray> GetValue() const;

private:
    TPdfDoc* m_doc;
    TPdfDictionary* m_page = nullptr;
    int m_destinationType = 0;
    std::int32_t m_values[4] = {0, 0, 0, 0};
    float m_zoom = 1.0f;
};

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
public:
    explicit TPdfOutlineEntry(TPdfDoc* doc) : m_doc(doc) {}
    // A new last child of this entry, owned by it.
    virtual TPdfOutlineEntry* CreateEntry();
    virtual void Save();

    TPdfOutlineEntry* Parent() const { return m_parent; }
    TPdfOutlineEntry* Next() const { return m_next; }
    TPdfOutlineEntry* Prev() const { return m_prev; }
    TPdfOutlineEntry* First() const { return m_first; }
    TPdfOutlineEntry* Last() const { return m_last; }
    TPdfDestination* Dest() const { return m_dest; }
    void SetDest(TPdfDestination* value) { m_dest = value; }
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& value) { m_title = value; }
    bool Opened() const { return m_opened; }
    void SetOpened(bool value) { m_opened = value; }
    int Count() const { return m_count; }

protected:
    TPdfDoc* m_doc;
    TPdfOutlineEntry* m_parent = nullptr;
    TPdfOutlineEntry* m_next = nullptr;
    TPdfOutlineEntry* m_prev = nullptr;
    TPdfOutlineEntry* m_first = nullptr;
    TPdfOutlineEntry* m_last = nullptr;
    TPdfDestination* m_dest = nullptr;
    std::string m_title;
    bool m_opened = false;
    int m_count = 0;
    std::vector<std::unique_ptr<TPdfOutlineEntry>> m_children;
};

class TPdfOutlineRoot final : public TPdfOutlineEntry {
public:
    static std::unique_ptr<TPdfOutlineRoot> CreateRoot(TPdfDoc* doc);
    void Save() override;

private:
    explicit TPdfOutlineRoot(TPdfDoc* doc) : TPdfOutlineEntry(doc) {}
};

// Empty base of the report component.
class TAbstractRpReport {
public:
    virtual ~TAbstractRpReport() = default;
};

class TPdfCompressPool;

class TPdfDoc {
public:
    TPdfDoc();
    ~TPdfDoc();
    TPdfDoc(const TPdfDoc&) = delete;
    TPdfDoc& operator=(const TPdfDoc&) = delete;

    void NewDoc();
    void FreeDoc();
    void AddPage();
    // False without a document.
    bool SaveToStream(TPdfByteStream& stream);

    TPdfCanvas* GetCanvas();
    TPdfInfo* GetInfo();
    TPdfCatalog* GetRoot();
    TPdfOutlineRoot* GetOutlineRoot();
    TPdfFont* GetFont(const std::string& name);
    TPdfFont* CreateFont(const std::string& name);
    // Hands the image to the document under a new name.
    void AddXObject(const std::string& name, std::unique_ptr<TPdfImage> image);
    // Registers an image object of this document under a name; one already
    // named stays unchanged.
    void RegisterXObject(TPdfObject* object, const std::string& name);
    void RegisterXObject(std::unique_ptr<TPdfObject> object, const std::string& name);
    TPdfXObject* GetXObject(const std::string& name) const;
    TPdfDestination* CreateDestination();
    // NewDoc, AddPage and a canvas that only measures.
    TPdfCanvas* CreateMeasuringCanvas();

    bool HasDoc() const { return m_hasDoc; }
    TPdfXref* Xref() const { return m_xref.get(); }
    TPdfDictionary* CurrentPages() const { return m_currentPages; }
    const std::vector<std::unique_ptr<TPdfFont>>& FontList() const { return m_fontList; }

    std::uint16_t DefaultPageWidth() const { return m_defaultPageWidth; }
    void SetDefaultPageWidth(std::uint16_t value) { m_defaultPageWidth = value; }
    std::uint16_t DefaultPageHeight() const { return m_defaultPageHeight; }
    void SetDefaultPageHeight(std::uint16_t value) { m_defaultPageHeight = value; }
    TPdfCompressionMethod CompressionMethod() const { return m_compressionMethod; }
    void SetCompressionMethod(TPdfCompressionMethod value) { m_compressionMethod = value; }
    bool UseOutlines() const { return m_useOutlines; }
    void SetUseOutlines(bool value) { m_useOutlines = value; }
    // The clock for CreationDate and ModDate (the system clock by default).
    void SetClock(TPdfClock clock);

private:
    std::unique_ptr<TPdfCanvas> m_canvas;
    std::unique_ptr<TPdfHeader> m_header;
    std::unique_ptr<TPdfTrailer> m_trailer;
    std::unique_ptr<TPdfXref> m_xref;
    TPdfCatalog* m_root = nullptr;
    TPdfDictionary* m_currentPages = nullptr;
    TPdfInfo* m_info = nullptr;
    TPdfOutlineRoot* m_outlineRoot = nullptr;
    bool m_hasDoc = false;
    std::vector<std::unique_ptr<TPdfFont>> m_fontList;
    std::vector<std::unique_ptr<TPdfDictionaryWrapper>> m_objectList;
    std::vector<std::unique_ptr<TPdfDestination>> m_destinations;
    std::unique_ptr<TPdfArray> m_xObjectList;
    // Registered images by name, beside the list, for constant-time lookup.
    std::unordered_map<std::string, TPdfXObject*> m_xObjectsByName;
    std::uint16_t m_defaultPageWidth = 1192;
    std::uint16_t m_defaultPageHeight = 1684;
    TPdfCompressionMethod m_compressionMethod = TPdfCompressionMethod::cmNone;
    bool m_useOutlines = false;
    TPdfClock m_clock;
    // Worker threads for compression, started with the first image or the
    // first large save; none on a single core.
    std::unique_ptr<TPdfCompressPool> m_pool;
    TPdfCompressPool* Pool();
    // Page contents finished since the last batch went to the workers, and
    // the batches there; the streams take the results when saving.
    std::vector<TPdfStream*> m_finishedContents;
    std::size_t m_finishedBytes = 0;
    std::vector<std::unique_ptr<std::vector<TPdfStreamCopy>>> m_contentBatches;
    void CompressFinishedPage();
    void ApplyCompressedPages();
    void DropCompressedPages();
};
