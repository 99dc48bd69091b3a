/*
 * Fills an empty file with a complete sample data set. The order is: company and printer settings,
 * operating units, positions, classifications, employees, a responsibility card for each employee
 * who holds assets, users with hashed passwords and permission flags, and then the requested
 * number of asset lines spread over those cards. Every insert goes through a Prepared statement
 * inside one Transaction, and commit is the final step, so it runs only after every insert has
 * succeeded. All random choices come from one generator seeded by the caller, so the same seed and
 * line count draw the same sequence of values.
 */
#include "data/DemoData.h"

#include "data/Database.h"
#include "data/Dates.h"
#include "data/Money.h"
#include "data/Passwords.h"
#include "data/SqlEngine.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <iterator>

namespace velmora::demo {

namespace {

// The literals hold accented letters as UTF-8, so this helper decodes them for every text that may
// contain them.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The unit code doubles as an index into the location lists built in fill(), so codes must stay
// within 1 to the number of units.
struct Unit
{
    int code;
    const char* name;
    int level;
    const char* locations; // '|' separated
};

const Unit kUnits[] = {
    {1, "GERENCIA GENERAL", 1,
     "OFICINAS CENTRALES, 2DO. NIVEL - GERENCIA|OFICINAS CENTRALES - SALA DE SESIONES"},
    {2, "CONTABILIDAD Y FINANZAS", 2,
     "OFICINAS CENTRALES, 1ER. NIVEL - CONTABILIDAD|OFICINAS CENTRALES - ARCHIVO CONTABLE|OFICINAS CENTRALES "
     "- CAJA GENERAL"},
    {3, "RECURSOS HUMANOS", 2,
     "OFICINAS CENTRALES, 1ER. NIVEL - RECURSOS HUMANOS|OFICINAS CENTRALES - CLÍNICA MÉDICA"},
    {4, "BODEGA CENTRAL", 2,
     "BODEGA CENTRAL - OFICINA|BODEGA CENTRAL - PASILLO 1|BODEGA CENTRAL - PASILLO 4|BODEGA CENTRAL - ANDÉN "
     "DE CARGA"},
    {5, "COMPRAS Y SUMINISTROS", 2, "OFICINAS CENTRALES, 1ER. NIVEL - COMPRAS|BODEGA CENTRAL - SUMINISTROS"},
    {6, "INFORMÁTICA", 2,
     "OFICINAS CENTRALES, 2DO. NIVEL - INFORMÁTICA|OFICINAS CENTRALES - CUARTO DE SERVIDORES"},
    {7, "PRODUCCIÓN AGRÍCOLA", 2,
     "FINCA SAN MIGUEL - CASA PATRONAL|FINCA SAN MIGUEL - BENEFICIO HÚMEDO|FINCA SAN MIGUEL - VIVERO|FINCA "
     "EL ROSARIO - GALERA DE CAMPO"},
    {8, "TALLER MECÁNICO", 3,
     "TALLER MECÁNICO - ÁREA DE REPARACIÓN|TALLER MECÁNICO - BODEGA DE REPUESTOS|TALLER MECÁNICO - PARQUEO "
     "DE MAQUINARIA"},
    {9, "VENTAS Y COMERCIALIZACIÓN", 2, "SALA DE VENTAS, ZONA 4|OFICINAS CENTRALES - VENTAS"},
    {10, "AUDITORÍA INTERNA", 2, "OFICINAS CENTRALES, 2DO. NIVEL - AUDITORÍA"},
};

// A position's code is its index plus one, as fill() inserts them, and Employee::position refers
// to that code.
const char* const kPositions[] = {
    "GERENTE GENERAL",
    "CONTADOR GENERAL",
    "AUXILIAR DE CONTABILIDAD",
    "JEFE DE RECURSOS HUMANOS",
    "JEFE DE BODEGA",
    "BODEGUERO",
    "ENCARGADO DE COMPRAS",
    "TÉCNICO EN INFORMÁTICA",
    "INGENIERO AGRÓNOMO",
    "CAPORAL DE CAMPO",
    "MECÁNICO",
    "PILOTO",
    "VENDEDOR",
    "AUDITOR INTERNO",
    "SECRETARIA EJECUTIVA",
    "RECEPCIONISTA",
};

struct Employee
{
    const char* code;
    int unit;
    int position; // 1-based index in kPositions
    const char* name;
    // Only employees with this flag get a card, so only they can hold asset lines.
    bool holdsAssets;
};

const Employee kEmployees[] = {
    {"00001", 1, 1, "CARLOS ENRIQUE MÉNDEZ ARRIOLA", true},
    {"00002", 1, 15, "MARÍA JOSÉ PÉREZ ORELLANA", true},
    {"00003", 2, 2, "JORGE LUIS CASTILLO RAMÍREZ", true},
    {"00004", 2, 3, "ANA LUCÍA GÓMEZ DE LEÓN", true},
    {"00005", 2, 3, "JULIO CÉSAR NÚÑEZ FUENTES", true},
    {"00006", 3, 4, "SANDRA PATRICIA OCHOA MORALES", true},
    {"00007", 4, 5, "HÉCTOR ROLANDO BARRIOS CHÁVEZ", true},
    {"00008", 4, 6, "JOSÉ ANTONIO ZÚÑIGA LÓPEZ", true},
    {"00009", 5, 7, "ROSA ELVIRA MONTERROSO PAIZ", true},
    {"00010", 6, 8, "DIEGO ALEJANDRO SOTO GIRÓN", true},
    {"00011", 7, 9, "FERNANDO JOSÉ AGUILAR MAZARIEGOS", true},
    {"00012", 7, 10, "PEDRO PABLO ESCOBAR TZUL", true},
    {"00013", 7, 10, "MIGUEL ÁNGEL CHOC CAAL", true},
    {"00014", 8, 11, "RAÚL ESTUARDO PINEDA SOSA", true},
    {"00015", 8, 12, "OTTO RENÉ VÁSQUEZ LIMA", true},
    {"00016", 9, 13, "CLAUDIA MARISOL HERRERA DÍAZ", true},
    {"00017", 9, 13, "LUIS FERNANDO CORADO RECINOS", true},
    {"00018", 10, 14, "GLORIA ESPERANZA MAZARIEGOS RUIZ", true},
    // Recently hired: no card yet.
    {"00019", 1, 16, "KAREN JOHANA SALAZAR PÉREZ", false},
    {"00020", 5, 6, "WALTER ESTUARDO CIFUENTES ROJAS", false},
};

// What a classification holds: descriptions, a cost range, lot sizes, and where such assets sit.
struct Item
{
    const char* description;
    // Cost bounds are in whole units. The drawn cost lies between minCost*100 and maxCost*100
    // cents.
    int minCost; // whole currency units
    int maxCost;
    // A value of 1 means a line of this item always has quantity 1.
    int maxQuantity;
};

struct Classification
{
    const char* code;
    const char* name;
    // Written to PORDEPREC.
    double rate; // yearly depreciation, percent; 0 for consumables
    // A fungible classification gives FUNGIBLE=1 and DEPRECIABLE=0; every other classification
    // gives the reverse.
    bool fungible;
    // A classification is chosen with probability weight/total. The weights below sum to 78, so
    // the first classification is picked 22 times in 78.
    int weight;           // relative share of the lines
    // Each listed unit code is compared with the holders' unit codes.
    const char* units;    // ',' separated unit codes that hold them; empty: any
    // A trailing '|' leaves an empty last piece, which produces lines with no suffix: five pieces
    // with one empty means one line in five has none. An empty string splits to one empty piece,
    // so no suffix is ever added.
    const char* variants; // '|' separated suffixes (brand, colour, model)
    QVector<Item> items;
};

// Built once on first call. fill() refers to classifications by their position in this vector.
const QVector<Classification>& classifications()
{
    static const QVector<Classification> all = {
        {"0101",
         "MOBILIARIO DE OFICINA",
         20,
         false,
         22,
         "",
         " COLOR NEGRO| COLOR CAFÉ| COLOR GRIS| COLOR CAOBA|",
         {{"ESCRITORIO SECRETARIAL DE METAL CON 3 GAVETAS", 850, 1900, 1},
          {"ESCRITORIO EJECUTIVO DE MADERA EN FORMA DE L", 2500, 6500, 1},
          {"SILLA SECRETARIAL GIRATORIA CON RODOS", 325, 900, 6},
          {"SILLA EJECUTIVA DE CUERO CON RESPALDO ALTO", 1200, 3200, 1},
          {"SILLA DE ESPERA TIPO TÁNDEM DE 3 PUESTOS", 1100, 2400, 3},
          {"ARCHIVO DE METAL DE 4 GAVETAS TAMAÑO OFICIO", 1100, 2300, 2},
          {"LIBRERA DE MADERA CON PUERTAS DE VIDRIO", 900, 2200, 1},
          {"MESA DE REUNIONES PARA 8 PERSONAS", 3500, 9000, 1},
          {"MUEBLE PARA COMPUTADORA CON BANDEJA PARA TECLADO", 450, 1100, 1},
          {"ESTANTERÍA METÁLICA DE 5 NIVELES", 650, 1500, 8},
          {"CAJA FUERTE CON COMBINACIÓN DIGITAL", 2800, 7500, 1}}},
        {"0102",
         "EQUIPO DE OFICINA",
         20,
         false,
         9,
         "",
         " MARCA CANON| MARCA SHARP| MARCA EPSON| MARCA CASIO|",
         {{"FOTOCOPIADORA MULTIFUNCIONAL", 9500, 32000, 1},
          {"CALCULADORA ELÉCTRICA CON CINTA DE 12 DÍGITOS", 350, 900, 3},
          {"RELOJ MARCADOR DE ASISTENCIA BIOMÉTRICO", 1800, 4200, 1},
          {"DESTRUCTORA DE PAPEL DE CORTE CRUZADO", 900, 2600, 1},
          {"AIRE ACONDICIONADO TIPO MINISPLIT 12,000 BTU", 3200, 6800, 1},
          {"OASIS PARA AGUA PURA FRÍA Y CALIENTE", 650, 1600, 1},
          {"PROYECTOR MULTIMEDIA 3,500 LÚMENES", 2900, 6200, 1}}},
        {"0201",
         "EQUIPO DE CÓMPUTO",
         33.33,
         false,
         16,
         "",
         " MARCA DELL| MARCA HP| MARCA LENOVO| MARCA ACER",
         {{"COMPUTADORA DE ESCRITORIO CORE I5, 8 GB RAM, DISCO DE 512 GB", 4200, 8500, 1},
          {"COMPUTADORA PORTÁTIL CORE I7, 16 GB RAM", 6500, 13500, 1},
          {"MONITOR LED DE 24 PULGADAS", 950, 2200, 2},
          {"IMPRESORA LÁSER MONOCROMÁTICA", 1400, 3900, 1},
          {"IMPRESORA MULTIFUNCIONAL DE TINTA CONTINUA", 1500, 3300, 1},
          {"SERVIDOR EN RACK CON 2 PROCESADORES XEON", 38000, 85000, 1},
          {"UPS DE 1,500 VA CON REGULADOR DE VOLTAJE", 900, 2700, 2},
          {"ESCÁNER DE DOCUMENTOS CON ALIMENTADOR AUTOMÁTICO", 2500, 7600, 1}}},
        {"0202",
         "EQUIPO DE COMUNICACIONES",
         20,
         false,
         5,
         "6",
         " MARCA CISCO| MARCA MOTOROLA| MARCA UBIQUITI|",
         {{"CONMUTADOR DE RED DE 24 PUERTOS", 2400, 9800, 1},
          {"RADIO PORTÁTIL DE 2 VÍAS", 1200, 2900, 6},
          {"CENTRAL TELEFÓNICA IP CON 16 EXTENSIONES", 9000, 21000, 1},
          {"TELÉFONO IP DE ESCRITORIO", 650, 1500, 4},
          {"ANTENA DE ENLACE INALÁMBRICO PUNTO A PUNTO", 1800, 5200, 2}}},
        {"0301",
         "VEHÍCULOS",
         20,
         false,
         3,
         "1,5,7,8,9",
         "",
         {{"PICKUP TOYOTA HILUX 4X4 DOBLE CABINA", 185000, 340000, 1},
          {"CAMIÓN ISUZU NPR DE 4.5 TONELADAS", 240000, 420000, 1},
          {"MOTOCICLETA HONDA XR 150 CC", 14500, 21000, 1},
          {"AUTOMÓVIL NISSAN SENTRA", 135000, 210000, 1},
          {"MICROBÚS TOYOTA HIACE PARA 15 PASAJEROS", 260000, 390000, 1}}},
        {"0302",
         "MAQUINARIA AGRÍCOLA",
         20,
         false,
         4,
         "7,8",
         "",
         {{"TRACTOR AGRÍCOLA JOHN DEERE 5075E", 310000, 480000, 1},
          {"ARADO DE DISCOS DE 3 CUERPOS", 18000, 42000, 1},
          {"BOMBA DE FUMIGAR DE MOTOR DE 25 LITROS", 3200, 7800, 3},
          {"DESPULPADORA DE CAFÉ CON MOTOR ELÉCTRICO", 24000, 65000, 1},
          {"SECADORA DE CAFÉ TIPO GUARDIOLA", 95000, 180000, 1},
          {"MOTOSIERRA STIHL MS 382", 4800, 8900, 2},
          {"DESBROZADORA DE MOTOR DE 2 TIEMPOS", 2900, 5400, 4}}},
        {"0401",
         "HERRAMIENTAS",
         25,
         false,
         8,
         "4,7,8",
         " MARCA TRUPER| MARCA DEWALT| MARCA STANLEY|",
         {{"TALADRO PERCUTOR DE 1/2 PULGADA", 650, 1900, 2},
          {"JUEGO DE LLAVES COMBINADAS DE 25 PIEZAS", 450, 1300, 2},
          {"ESMERILADORA ANGULAR DE 4 1/2 PULGADAS", 550, 1400, 2},
          {"SOLDADORA ELÉCTRICA DE 225 AMPERIOS", 2800, 6900, 1},
          {"COMPRESOR DE AIRE DE 50 LITROS", 2400, 5200, 1},
          {"GATO HIDRÁULICO DE PATÍN DE 3 TONELADAS", 1100, 2600, 1},
          {"CARRETILLA DE MANO REFORZADA", 450, 850, 6}}},
        {"0501",
         "EDIFICIOS E INSTALACIONES",
         5,
         false,
         1,
         "1,4,7",
         "",
         {{"GALERA DE ESTRUCTURA METÁLICA CON TECHO DE LÁMINA", 120000, 450000, 1},
          {"TANQUE DE CAPTACIÓN DE AGUA DE 20 METROS CÚBICOS", 45000, 98000, 1},
          {"INSTALACIÓN ELÉCTRICA TRIFÁSICA CON TRANSFORMADOR", 65000, 160000, 1},
          {"MÓDULO DE SANITARIOS PARA PERSONAL DE CAMPO", 38000, 85000, 1}}},
        {"0601",
         "EQUIPO DE LABORATORIO",
         10,
         false,
         2,
         "7",
         "",
         {{"BALANZA ANALÍTICA DE PRECISIÓN 0.1 MG", 9500, 18000, 1},
          {"MEDIDOR DE HUMEDAD PARA GRANO DE CAFÉ", 5200, 11500, 1},
          {"MEDIDOR DE PH DE MESA", 2900, 6500, 1},
          {"ESTUFA DE SECADO CON TERMOSTATO", 12000, 26000, 1}}},
        {"0203",
         "LICENCIAS DE PROGRAMAS",
         50,
         false,
         2,
         "2,6",
         "",
         {{"LICENCIA PERPETUA DE SISTEMA OPERATIVO PARA SERVIDOR", 5800, 14500, 2},
          {"LICENCIA DE PAQUETE DE OFIMÁTICA", 1200, 3400, 10},
          {"LICENCIA DE ANTIVIRUS CORPORATIVO", 350, 900, 25}}},
        {"0801",
         "MATERIALES Y SUMINISTROS",
         0,
         true,
         6,
         "",
         "",
         {{"RESMA DE PAPEL BOND TAMAÑO CARTA", 38, 55, 120},
          {"CARTUCHO DE TÓNER PARA IMPRESORA LÁSER", 450, 1200, 12},
          {"BOTAS DE HULE PARA TRABAJO DE CAMPO", 85, 160, 40},
          {"CASCO DE SEGURIDAD INDUSTRIAL", 45, 110, 30},
          {"GUANTES DE CUERO PARA SOLDADOR (PAR)", 35, 80, 24},
          {"MACHETE DE 22 PULGADAS CON FUNDA", 45, 95, 60},
          {"COSTAL DE POLIPROPILENO PARA 100 LIBRAS", 3, 6, 500}}},
    };
    return all;
}

const char* const kSuppliers[] = {
    "DISTRIBUIDORA EL SOL, S.A.", "COMERCIAL LA PAZ",        "TECNOLOGÍA Y SISTEMAS, S.A.",
    "FERRETERÍA EL MARTILLO",     "AGROSERVICIO SAN MIGUEL", "IMPORTADORA CENTROAMERICANA, S.A.",
};

const char* const kStreets[] = {"CALLE", "AVENIDA", "CALZADA"};
const char* const kTowns[] = {"SAN MIGUEL PETAPA", "VILLA NUEVA", "AMATITLÁN", "MIXCO", "GUATEMALA"};

// Draws one entry uniformly from the list.
QString pick(QRandomGenerator& rng, const QStringList& list)
{
    return list.at(int(rng.bounded(quint32(list.size()))));
}

// Draws from hi-lo+1 values: between(rng, 1, 12) gives 1 to 12.
int between(QRandomGenerator& rng, int lo, int hi) // inclusive
{
    return lo + int(rng.bounded(quint32(hi - lo + 1)));
}

QString address(QRandomGenerator& rng)
{
    // Gives text such as "3A. CALLE 12-07 ZONA 5, MIXCO"; the fourth number is zero-padded to two
    // digits.
    return QStringLiteral("%1A. %2 %3-%4 ZONA %5, %6")
        .arg(between(rng, 1, 12))
        .arg(u(kStreets[between(rng, 0, 2)]))
        .arg(between(rng, 1, 40))
        .arg(between(rng, 1, 99), 2, 10, QLatin1Char('0'))
        .arg(between(rng, 1, 12))
        .arg(u(kTowns[between(rng, 0, 4)]));
}

QString phone(QRandomGenerator& rng)
{
    // Gives text such as "4123-0456", with the second part zero-padded to four digits.
    return QStringLiteral("%1-%2")
        .arg(between(rng, 3000, 5999))
        .arg(between(rng, 0, 9999), 4, 10, QLatin1Char('0'));
}

// A statement prepared once and run many times, with positional values.
class Prepared
{
public:
    // With `keyColumn`, the statement inserts one row and lastInsertId() reads the autonumber it got.
    Prepared(Database& db, const QString& sql, const QString& keyColumn = {})
        : m_db(db), m_q(db.connection()), m_returnsKey(!keyColumn.isEmpty())
    {
        // With a key column, the engine's returning clause is appended so that insertedKey() can
        // read the new autonumber. Errors report the database's text when it has any, otherwise
        // the driver's text.
        if (!m_q.prepare(m_returnsKey ? sql + db.engine().returning(keyColumn) : sql))
            throw DbError(m_q.lastError().databaseText().isEmpty() ? m_q.lastError().text()
                                                                   : m_q.lastError().databaseText());
    }
    void run(const QVariantList& values)
    {
        // Values are bound by position from 0, in the order of the placeholders, and pass through
        // the engine's bindable() first.
        for (int i = 0; i < values.size(); ++i)
            m_q.bindValue(i, m_db.engine().bindable(values.at(i)));
        if (!m_q.exec())
            throw DbError(m_q.lastError().databaseText().isEmpty() ? m_q.lastError().text()
                                                                   : m_q.lastError().databaseText());
    }
    QVariant lastInsertId() { return m_db.engine().insertedKey(m_q); }

private:
    Database& m_db;
    QSqlQuery m_q;
    bool m_returnsKey = false;
};

QString placeholders(int n)
{
    // placeholders(3) gives "?,?,?".
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(u',');
}

void requireBlank(Database& db)
{
    // Fails if any of these tables already has a row. fill() calls this before its first insert,
    // so a file that already holds data is left unchanged.
    for (const char* table : {"UNIDADOP", "EMPLEADOS", "PUESTOS", "CLASIFICACIONES", "TRESP", "DTRESP"}) {
        if (db.scalar(QStringLiteral("select count(*) from %1").arg(db.name(QLatin1String(table)))).toInt() >
            0)
            throw DbError(QStringLiteral("El archivo ya tiene datos (%1): los datos de demostración solo se "
                                         "cargan en un archivo nuevo.")
                              .arg(QLatin1String(table)));
    }
}

void fillCompany(Database& db)
{
    const QVariantMap values{
        {QStringLiteral("r"), u("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.")},
        {QStringLiteral("d"), u("KM. 17.5 CARRETERA AL PACÍFICO, SAN MIGUEL PETAPA, GUATEMALA")},
        {QStringLiteral("n"), QStringLiteral("4721583-6")},
        {QStringLiteral("t"), QStringLiteral("2469-3100 / 2469-3101")}};
    // DATOS is updated when it already has a row and inserted otherwise. CONFIG is only updated,
    // so a CONFIG with no row stays empty.
    if (db.scalar(QStringLiteral("select count(*) from DATOS")).toInt() > 0)
        db.exec(QStringLiteral("update DATOS set RAZONSOCIAL = :r, DIRECCION = :d, NIT = :n, TELEFONOS = :t"),
                values);
    else
        db.exec(QStringLiteral(
                    "insert into DATOS (RAZONSOCIAL, DIRECCION, NIT, TELEFONOS) values (:r, :d, :n, :t)"),
                values);
    db.exec(QStringLiteral("update CONFIG set IMPRESORA = :i, TAMANO = :t"),
            {{QStringLiteral("i"), QStringLiteral("ZEBRA GK420T")},
             {QStringLiteral("t"), QStringLiteral("50 x 25 mm")}});
}

QList<int> flags(std::initializer_list<int> list)
{
    return QList<int>(list);
}

void fillUsers(Database& db, QRandomGenerator& rng)
{
    // Row k holds the permission numbers of the k-th entry of users(). value(k) returns an empty
    // list past the end, so any further user would get every flag at 0.
    const QList<QList<int>> permissions{
        flags({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}),
        flags({2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17}),
        flags({3, 5, 7, 9, 10, 11, 13}),
        flags({6, 13, 14}),
        flags({3}),
    };
    QStringList cols{
        QStringLiteral("CODEMPLEADO"), QStringLiteral("Nombres"),     QStringLiteral("Direccion"),
        QStringLiteral("Telefonos"),   QStringLiteral("Comision"),    QStringLiteral("Modificable"),
        QStringLiteral("Contrasenia"), QStringLiteral("PROGRAMADOR"), QStringLiteral("ACTIVO")};
    // The permission columns run from PERMISO2 to PERMISO40, matching the numbers in the lists
    // above.
    for (int i = 2; i <= 40; ++i)
        cols << QStringLiteral("PERMISO%1").arg(i);
    Prepared insert(db, QStringLiteral("insert into USUARIOS (%1) values (%2)")
                            .arg(cols.join(u','), placeholders(int(cols.size()))));
    for (int k = 0; k < users().size(); ++k) {
        const DemoUser& user = users().at(k);
        // A null hash means the password was refused, which stops the whole fill.
        const QString stored = passwords::hash(db, user.password);
        if (stored.isNull())
            throw DbError(QStringLiteral("Contraseña de demostración demasiado larga: %1").arg(user.code));
        // The order must match cols: Comision 0, Modificable 1, the hash, PROGRAMADOR 0, then
        // ACTIVO from the user.
        QVariantList v{user.code, user.name, address(rng),       phone(rng), 0.0, 1,
                       stored,    0,         user.active ? 1 : 0};
        for (int i = 2; i <= 40; ++i)
            v << (permissions.value(k).contains(i) ? 1 : 0);
        insert.run(v);
    }
}

} // namespace

// The order of these users is the order of the permission rows in fillUsers().
const QVector<DemoUser>& users()
{
    static const QVector<DemoUser> all = {
        {QStringLiteral("GER"), u("CARLOS ENRIQUE MÉNDEZ ARRIOLA"), QStringLiteral("gerencia1"), true,
         u("gerente: todos los permisos, también usuarios")},
        {QStringLiteral("CONT"), u("JORGE LUIS CASTILLO RAMÍREZ"), QStringLiteral("conta2024"), true,
         u("contabilidad: tarjetas, cambios, bajas, reportes y lote")},
        {QStringLiteral("BOD"), u("HÉCTOR ROLANDO BARRIOS CHÁVEZ"), QStringLiteral("bodega1"), true,
         u("bodega: tarjetas, artículos, etiquetas y cambios")},
        {QStringLiteral("AUD"), u("GLORIA ESPERANZA MAZARIEGOS RUIZ"), QStringLiteral("auditor1"), true,
         u("auditoría: reportes e impresiones")},
        {QStringLiteral("KSP"), u("KAREN JOHANA SALAZAR PÉREZ"), QStringLiteral("karen1"), false,
         u("inactiva: no puede ingresar")},
    };
    return all;
}

void fill(Database& db, int assetLines, quint32 seed)
{
    // Zero lines is allowed and loads only the reference data and the users.
    if (assetLines < 0)
        throw DbError(QStringLiteral("El número de activos no puede ser negativo."));
    QRandomGenerator rng(seed);
    // The blank check runs inside the same transaction as every write that follows.
    Transaction tx(db);
    requireBlank(db);
    fillCompany(db);

    Prepared unit(db, QStringLiteral("insert into UNIDADOP (CODUNIDAD, NOMBREUNIDAD, NIVEL) values (?,?,?)"));
    for (const Unit& un : kUnits)
        unit.run({un.code, u(un.name), un.level});

    Prepared position(db, QStringLiteral("insert into PUESTOS (CODPUESTO, NOMBREPUESTO) values (?,?)"));
    for (int i = 0; i < int(std::size(kPositions)); ++i)
        position.run({i + 1, u(kPositions[i])});

    Prepared clas(db, QStringLiteral("insert into CLASIFICACIONES (CODIGO, CLASIFICACION) values (?,?)"));
    for (const Classification& c : classifications())
        clas.run({QString::fromLatin1(c.code), u(c.name)});

    Prepared employee(db, QStringLiteral("insert into EMPLEADOS (CODEMPLEADO, UNIDADOP, NOMBRE, DIRECCION, "
                                         "TELEFONOS, PUESTO) values (?,?,?,?,?,?)"));
    Prepared card(
        db,
        QStringLiteral("insert into TRESP (FECHA, EMPLEADO, PUESTO, UNIDADOPERATIVA, OBSERVACIONES) "
                       "values (?,?,?,?,?)"),
        QStringLiteral("CODTARJETA"));
    // Pairs a card's autonumber with its unit, so that a line can take a location from the
    // holder's unit.
    struct Holder
    {
        int card;
        int unit;
    };
    QVector<Holder> holders;
    const QDate firstDay(2008, 1, 2);
    const QDate lastDay(2023, 12, 29);
    // The number of days in the entry window, used to spread the dates of operated lines over it.
    const int span = int(firstDay.daysTo(lastDay));
    for (const Employee& e : kEmployees) {
        employee.run({QString::fromLatin1(e.code), e.unit, u(e.name), address(rng), phone(rng), e.position});
        if (!e.holdsAssets)
            continue;
        // The cards of the first physical inventory, before any line was entered.
        const QDate opened = firstDay.addDays(-between(rng, 1, 30));
        card.run({dates::toStored(opened), QString::fromLatin1(e.code), e.position, e.unit,
                  holders.isEmpty() ? u("TARJETA INICIAL DEL INVENTARIO FÍSICO") : QVariant()});
        holders.append({card.lastInsertId().toInt(), e.unit});
    }
    // Users draw addresses and phones from the same generator. Moving this call would change every
    // asset line produced for a given seed.
    fillUsers(db, rng);

    // Lines are numbered here, so the asset code (which contains the number) goes in with the row.
    qlonglong next = db.lastAutoNumber(QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    // The order of these columns must match the values in line.run() below.
    const QStringList lineColumns{"CODDETALLE",    "CODTARJETA", "CODCLASI",  "CODIGO",       "DESCRIPCION",
                                  "LOCALIZACION",  "CANTIDAD",   "COSTO",     "IMPORTE",      "FUNGIBLE",
                                  "DEPRECIABLE",   "OPERADO",    "PORDEPREC", "VALORRESCATE", "FECHAINGRESO",
                                  "DEPRECDESDE",   "CAMBIO",     "RETIRADO",  "CODIGORETIRO", "SELECCIONADO",
                                  "NOTAS",         "DeprecAcum", "RevalAcum", "ImporteNeto",  "DeprecTemp",
                                  "DeprecAnterior"};
    Prepared line(db, QStringLiteral("insert into DTRESP (%1) values (%2)")
                          .arg(lineColumns.join(u','), placeholders(int(lineColumns.size()))));

    const QVector<Classification>& classes = classifications();
    int totalWeight = 0;
    for (const Classification& c : classes)
        totalWeight += c.weight;
    // Holders of each classification, by the units named for it.
    QVector<QVector<int>> holdersOf(classes.size());
    for (int k = 0; k < classes.size(); ++k) {
        // Each classification lists the indexes into holders whose unit it allows, or every holder
        // when no units are named.
        const QStringList units = QString::fromLatin1(classes[k].units).split(u',', Qt::SkipEmptyParts);
        for (int h = 0; h < holders.size(); ++h)
            if (units.isEmpty() || units.contains(QString::number(holders[h].unit)))
                holdersOf[k].append(h);
    }
    // Sized one past the number of units, so a unit code indexes its location list directly and
    // index 0 stays empty.
    QVector<QStringList> locations(int(std::size(kUnits)) + 1);
    for (const Unit& un : kUnits)
        locations[un.code] = u(un.locations).split(u'|');
    QVector<QStringList> variants(classes.size());
    for (int k = 0; k < classes.size(); ++k)
        variants[k] = u(classes[k].variants).split(u'|');

    const QVariant null;
    for (int n = 0; n < assetLines; ++n) {
        int roll = between(rng, 0, totalWeight - 1);
        int k = 0;
        // Weighted choice: with a roll of 30, subtracting 22 leaves 8, which is less than the next
        // weight of 9, so the second classification is chosen.
        while (roll >= classes[k].weight)
            roll -= classes[k++].weight;
        const Classification& c = classes[k];
        const Item& item = c.items[between(rng, 0, int(c.items.size()) - 1)];
        const Holder& holder = holders[holdersOf[k][between(rng, 0, int(holdersOf[k].size()) - 1)]];

        // Lines still to be operated are the latest entries.
        const bool operated = rng.bounded(100) >= 7;
        const QDate entered =
            operated ? firstDay.addDays(between(rng, 0, span)) : lastDay.addDays(-between(rng, 0, 75));

        QString description = u(item.description);
        // Vehicle lines get a model year from the entry year down to two years earlier. The plate
        // starts with M when the item's maximum cost is under 30000 and P otherwise, then three
        // random letters.
        if (qstrcmp(c.code, "0301") == 0) {
            const int model = entered.year() - between(rng, 0, 2);
            QString plate = QStringLiteral("%1-%2")
                                .arg(QChar(item.maxCost < 30000 ? u'M' : u'P'))
                                .arg(between(rng, 100, 999));
            for (int i = 0; i < 3; ++i)
                plate += QChar(u'A' + between(rng, 0, 25));
            description += QStringLiteral(" MODELO %1 PLACAS %2").arg(model).arg(plate);
        } else {
            description += pick(rng, variants[k]);
        }

        // An item with a maximum quantity above 1 gets 2 to that maximum two times in three, and 1
        // otherwise.
        const int quantity =
            item.maxQuantity > 1 && rng.bounded(3) != 0 ? between(rng, 2, item.maxQuantity) : 1;
        // Costs in whole cents; larger items usually at a round price.
        qlonglong cents = qlonglong(between(rng, item.minCost * 10, item.maxCost * 10)) * 10;
        // An item with minCost of 500 or more is rounded down to whole units 7 times in 10. Every
        // other case adds 0 to 9 cents half the time.
        if (item.minCost >= 500 && rng.bounded(10) < 7)
            cents = cents / 100 * 100;
        else if (rng.bounded(2) == 0)
            cents += between(rng, 0, 9);
        // Cents are converted to Money units at 100 units per cent.
        const Money cost = Money::fromUnits(cents * 100);
        const Money amount = cost * quantity;

        const qlonglong number = ++next;
        // Classification code, then the number zero-padded to six digits, then the two-digit entry
        // year: "0101", 42 and 2014 give "010100004214".
        const QString code = QString::fromLatin1(c.code) +
                             QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) +
                             QStringLiteral("%1").arg(entered.year() % 100, 2, 10, QLatin1Char('0'));
        Money salvage;
        if (qstrcmp(c.code, "0301") == 0 || qstrcmp(c.code, "0302") == 0)
            salvage = Money::fromWhole(amount.units() / Money::Scale / 10); // a tenth, in whole units
        QVariant notes;
        const int noteRoll = int(rng.bounded(100));
        // Rolls 0-14 give an invoice note, 15-16 a donation note, and every other roll leaves
        // NOTAS null.
        if (noteRoll < 15)
            notes = QStringLiteral("FACTURA SERIE A No. %1 DE %2")
                        .arg(between(rng, 1000, 99999))
                        .arg(u(kSuppliers[between(rng, 0, int(std::size(kSuppliers)) - 1)]));
        else if (noteRoll < 17)
            notes = u("DONACIÓN RECIBIDA SEGÚN ACTA No. %1").arg(between(rng, 1, 250));

        const QString stored = dates::toStored(entered);
        // The entry date is stored as both FECHAINGRESO and DEPRECDESDE. Accumulated depreciation
        // and revaluation start at 0, and the net amount starts equal to the amount.
        line.run({number,
                  holder.card,
                  QString::fromLatin1(c.code),
                  code,
                  description,
                  pick(rng, locations[holder.unit]),
                  quantity,
                  cost.toVariant(),
                  amount.toVariant(),
                  c.fungible ? 1 : 0,
                  c.fungible ? 0 : 1,
                  operated ? 1 : 0,
                  c.rate,
                  salvage.toVariant(),
                  stored,
                  stored,
                  0,
                  0,
                  0,
                  0,
                  notes.isValid() ? notes : null,
                  0LL,
                  0LL,
                  amount.toVariant(),
                  0LL,
                  0LL});
    }
    // Nothing written above is committed until every line has been inserted.
    tx.commit();
}

} // namespace velmora::demo
