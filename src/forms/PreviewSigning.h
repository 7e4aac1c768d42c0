// Signing the PDF saved from the preview window, through r20-sign.
#pragma once

#include <QString>

class QWidget;

namespace r20::preview {

// Asks for the certificate, role and secret and signs `pdf` in place;
// true when signed. A refused signature is told in a box (false); so is
// nothing when the user cancels.
bool signPdf(QWidget *window, const QString &pdf, const QString &location);

// Checks every signature of `pdf` and tells the result in a box, the
// checker's report under its details.
void showSignatureCheck(QWidget *window, const QString &pdf);

} // namespace r20::preview
