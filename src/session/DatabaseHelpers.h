// Helper routines every form may call. All run on the session connection
// of Global_Library, each with its own query object freed on every path,
// and raise the database's errors (r20::DatabaseError) unless said
// otherwise. GeneralError when the session is not open.
#pragma once

#include "TaggedValue.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// The current company's logo (VALTO_FIS.EMPRESA.LOGOTIPO); a null image
// when there is no row, no logo, an unreadable image or any error. Never
// raises.
QImage CarregaLogotipoEmpresa();

// "SELECT column FROM table WHERE keyColumn = :1" [+ "AND (condition)"],
// the key bound with its own type. Returns the first column of the first
// row as text (UString; a null column gives empty text), or a Null value
// when no row matches. Table, column and condition are code, never user
// input.
TaggedValue BuscaValorCampo(const QString &table, const QString &column,
                            const QString &keyColumn, const QString &condition,
                            const TaggedValue &key);

// The session's current company as a 32-bit integer (Integer tag); 0 when
// the session has none.
TaggedValue EmpresaAtual();

// The database server's clock, whole seconds, local time.
QDateTime DataHoraServidor();

// Deletes the staging rows of one key of VALTO.CLAUSULA_IN.
void LimpaClausulaIn(int chave);

// Longest text, in characters (code points), the staging column holds.
inline constexpr int StagedTextLimit = 4000;

// Stages one value under a key: numbers (tags 2-6, 17) in NUMERO, dates
// (7) in DATA, strings (0x100, 0x102) in CARACTER. Any other tag raises
// r20::GeneralError "Tipo de dado inválido!" and inserts nothing; so does a
// string longer than StagedTextLimit (with its length and the limit in the
// message) or one holding U+0000.
void InsereClausulaIn(int chave, const TaggedValue &dados);
