/*
 * Derives the stored form of user passwords with libsodium's Argon2id, using one salt and one cost
 * kept per database in VELMORA_AJUSTES. initialize() writes a fresh random salt and the chosen
 * cost under the keys pw_salt, pw_ops and pw_mem; hash() reads them back on every call and returns
 * a 16-byte result as hex, so the same typed text on the same file always gives the same text.
 * hash() needs initialize() to have run on that database first, otherwise readSettings() throws.
 */
#include "data/Passwords.h"

#include "data/Database.h"

#include <QByteArray>
#include <QHash>

#include <sodium.h>

namespace velmora::passwords {

namespace {

struct Settings
{
    QByteArray salt;
    Cost cost;
};

// Missing keys leave the salt empty and the limits at zero, and a non-numeric text reads as 0
// through toULongLong(); the first check below turns each of these cases into a DbError.
Settings readSettings(Database& db)
{
    Settings s{};
    QSqlQuery q = db.exec(QStringLiteral("select CLAVE, VALOR from VELMORA_AJUSTES where CLAVE in "
                                         "('pw_salt', 'pw_ops', 'pw_mem')"));
    while (q.next()) {
        const QString k = q.value(0).toString();
        const QString v = q.value(1).toString();
        if (k == QLatin1String("pw_salt"))
            s.salt = QByteArray::fromHex(v.toLatin1());
        else if (k == QLatin1String("pw_ops"))
            s.cost.opsLimit = v.trimmed().toULongLong();
        else if (k == QLatin1String("pw_mem"))
            s.cost.memLimit = size_t(v.trimmed().toULongLong());
    }
    if (s.salt.size() != crypto_pwhash_SALTBYTES || s.cost.opsLimit == 0 || s.cost.memLimit == 0)
        throw DbError(QStringLiteral("La base de datos no tiene configuradas las contraseñas."));
    // The cost is read from the file: an altered one must not stall the login for minutes or exhaust
    // the memory. The program itself writes at most the interactive cost.
    if (s.cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN || s.cost.opsLimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        s.cost.memLimit < crypto_pwhash_MEMLIMIT_MIN || s.cost.memLimit > crypto_pwhash_MEMLIMIT_MODERATE)
        throw DbError(QStringLiteral("La configuración de las contraseñas de la base de datos no es válida. "
                                     "Restaure una copia de respaldo del archivo."));
    return s;
}

void ensureSodium()
{
    // The result is kept in a function-local static, so sodium_init() runs once per process, and a
    // failure is remembered: every later call throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw DbError(QStringLiteral("No se pudo iniciar la biblioteca criptográfica."));
}

} // namespace

Cost interactiveCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Cost minimalCost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void initialize(Database& db, Cost cost)
{
    ensureSodium();
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    randombytes_buf(salt.data(), size_t(salt.size()));
    // An upsert, so calling initialize() again replaces the salt and cost, and hashes made under
    // the old random salt then differ from new ones.
    const QString sql = QStringLiteral("insert into VELMORA_AJUSTES (CLAVE, VALOR) values (:k, :v) "
                                       "on conflict (CLAVE) do update set VALOR = excluded.VALOR");
    db.exec(sql, {{QStringLiteral("k"), QStringLiteral("pw_salt")},
                  {QStringLiteral("v"), QString::fromLatin1(salt.toHex())}});
    db.exec(sql, {{QStringLiteral("k"), QStringLiteral("pw_ops")},
                  {QStringLiteral("v"), QString::number(cost.opsLimit)}});
    db.exec(sql, {{QStringLiteral("k"), QStringLiteral("pw_mem")},
                  {QStringLiteral("v"), QString::number(cost.memLimit)}});
}

QString hash(Database& db, const QString& typed)
{
    // Returns before any database read or hashing takes place.
    if (typed.size() > MaxLength)
        return QString();
    ensureSodium();
    const Settings s = readSettings(db);
    // Case folding comes first, so "Clave" and "CLAVE" give the same hash.
    const QByteArray text = typed.toCaseFolded().toUtf8();
    unsigned char out[16];
    if (crypto_pwhash(out, sizeof out, text.constData(), size_t(text.size()),
                      reinterpret_cast<const unsigned char*>(s.salt.constData()), s.cost.opsLimit,
                      s.cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DbError(QStringLiteral("No hay memoria suficiente para verificar la contraseña."));
    // 16 bytes become 32 hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

} // namespace velmora::passwords
