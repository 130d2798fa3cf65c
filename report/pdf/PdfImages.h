#pragma once

// Pictures as image objects: bitmaps as 8-bit indexed or 24-bit RGB data,
// deflated; JPEG data passed through with DCTDecode. Created by kind name
// ("Pdf-Bitmap", "Pdf-Jpeg") through a registry of creators.

#include "report/pdf/PdfGraphics.h"
#include "report/pdf/PdfTypes.h"

#include <functional>
#include <memory>
#include <string>

class TPdfImageCreator {
public:
    virtual ~TPdfImageCreator() = default;
    // A new image not yet part of any document; the base answers nullptr.
    virtual std::unique_ptr<TPdfImage> CreateImage(const TGraphic& graphic);
};

class TPdfBitmapImage final : public TPdfImageCreator {
public:
    std::unique_ptr<TPdfImage> CreateImage(const TGraphic& graphic) override;
};

class TPdfJpegImage final : public TPdfImageCreator {
public:
    std::unique_ptr<TPdfImage> CreateImage(const TGraphic& graphic) override;
};

using TPdfImageCreatorFactory = std::function<std::unique_ptr<TPdfImageCreator>()>;

// The registry holds "Pdf-Bitmap" and "Pdf-Jpeg" from first use.
void RegisterPdfImageClass(const std::string& kindName, TPdfImageCreatorFactory factory);
void UnregisterPdfImageClass(const std::string& kindName);

// Creates the image with the creator registered under KindName.
std::unique_ptr<TPdfImage> CreatePdfImage(const TGraphic& graphic, const std::string& kindName);
