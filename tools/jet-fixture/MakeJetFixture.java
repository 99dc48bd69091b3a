// Writes the old-format inventory used by the import tests: a Jet 4 (Access 2000) file with every
// table and column of a Velmora inventory, and beside it a JSON record of every row written.
//
// Run once with Jackcess (it writes Jet files; mdbtools only reads them), then commit both files:
//
//   apt-get install default-jdk-headless libcommons-lang3-java libcommons-logging-java
//   java -cp JACKCESS.jar:/usr/share/java/commons-lang3.jar:/usr/share/java/commons-logging.jar \
//        tools/jet-fixture/MakeJetFixture.java tests/import/fixtures/inventario-jet4.edx
//   java ... tools/jet-fixture/MakeJetFixture.java --rechazos tests/import/fixtures/rechazos-jet4.edx
//
// The second form writes a small inventory with rows the new file cannot hold as they stand.
//
// The contents come from a fixed seed, so a second run writes the same rows.
import com.healthmarketscience.jackcess.ColumnBuilder;
import com.healthmarketscience.jackcess.DataType;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.DateTimeType;
import com.healthmarketscience.jackcess.Table;
import com.healthmarketscience.jackcess.TableBuilder;
import com.healthmarketscience.jackcess.util.OleBlob;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.time.LocalDate;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.zip.CRC32;
import java.util.zip.Deflater;

public class MakeJetFixture {
    static final Random rnd = new Random(20140305L);
    static final Map<String, List<Map<String, Object>>> written = new LinkedHashMap<>();
    static final Map<String, String[]> columnsOf = new LinkedHashMap<>();

    static final String[] TABLES = {
        "UNIDADOP", "CODUNIDAD:L NOMBREUNIDAD:T75 NIVEL:L",
        "EMPLEADOS", "CODEMPLEADO:T5 UNIDADOP:L NOMBRE:T100 DIRECCION:M TELEFONOS:T25 PUESTO:L",
        "PUESTOS", "CODPUESTO:A NOMBREPUESTO:T50",
        "CLASIFICACIONES", "CODIGO:T10 CLASIFICACION:T75",
        "DATOS", "CODDATOS:A RAZONSOCIAL:T100 DIRECCION:T100 NIT:T25 TELEFONOS:T25 LOGO:O",
        "USUARIOS", null, // built below: 9 columns and PERMISO2..PERMISO40
        "CONFIG", "CODCONFIG:A IMPRESORA:T100 TAMANO:T50",
        "TRESP", "CODTARJETA:A FECHA:D EMPLEADO:T5 PUESTO:L UNIDADOPERATIVA:L OBSERVACIONES:M",
        "DTRESP", "CODDETALLE:A CODTARJETA:L CODCLASI:T10 CODIGO:T25 DESCRIPCION:T100 LOCALIZACION:T100 "
                + "LOCALIZACIONANT:T100 CANTIDAD:L COSTO:C IMPORTE:C FUNGIBLE:B DEPRECIABLE:B OPERADO:B "
                + "PORDEPREC:F VALORRESCATE:C FECHAINGRESO:D DEPRECDESDE:D CAMBIO:B RETIRADO:B CODIGORETIRO:L "
                + "SELECCIONADO:B FECHARETIRO:D NOTAS:M DeprecAcum:C RevalAcum:C ImporteNeto:C DeprecTemp:C "
                + "DeprecAnterior:C",
        "CAMBIOS", "CODIGO:A FECHA:D OBSERVACIONES:M OPERADO:B TARJETAENTREGA:L TARJETARECIBE:L ENPROCESO:B",
        "DCAMBIOS", "CODIGO:A CODIGOCAMBIOS:L CANTIDAD:L CODBIENENTREGADO:T25 CODEMPANT:T5 CODEMPACT:T5 "
                + "LOCALIZACIONANT:T100 LOCALIZACIONACT:T100",
        "BAJAS", "CODIGOBAJAS:A FECHA:D UNIDADOPERATIVA:L EMPLEADO:T5 JUSTIFICACION:M OPERADO:B CODTARJETA:L",
        "DeprecAdj", "codigo:A Fecha:D Descripcion:M Anio:L",
        "DeprecAcum", "AutoNum:A CodigoAdj:L ANIO:L Codigo:L ImporteBruto:C DeprecAcum:C Revaluaciones:C "
                + "ImporteNeto:C Descripcion:T200 Empleado:T10 Fecha:T50 DeprecActual:C",
    };

    static final String[] WORDS = {"Silla", "Escritorio", "Computadora", "Impresora", "Archivo", "Mesa",
        "Vehículo", "Teléfono", "Estantería", "Proyector", "Acondicionador", "Cámara", "Baúl", "Pizarrón"};
    static final String[] QUALIFIERS = {"ergonómica", "de madera", "metálico", "portátil", "grande",
        "pequeño", "con cajón", "de vidrio", "azul", "año 2009", "niñez", "güero"};
    static final String[] NAMES = {"NÚÑEZ PÉREZ JOSÉ", "ÁLVAREZ LÓPEZ MARÍA", "GÜEMES ORTIZ ÁNGEL",
        "MUÑOZ DÍAZ SOFÍA", "PEÑA ROJAS IÑAKI", "CASTAÑEDA RUIZ ANA", "ÑANDÚ VEGA LUIS", "ZETA CRUZ EVA"};
    static final String[] PLACES = {"Oficina central", "Bodega norte", "Sala de reuniones", "Dirección",
        "Contabilidad", "Recepción", "Almacén del sótano"};

    public static void main(String[] args) throws Exception {
        boolean rejects = args.length == 2 && args[0].equals("--rechazos");
        if (args.length != 1 && !rejects) {
            System.err.println("usage: MakeJetFixture [--rechazos] OUT.edx");
            System.exit(2);
        }
        File out = new File(args[args.length - 1]);
        if (out.exists()) {
            System.err.println(out + " exists");
            System.exit(2);
        }
        Database db = new DatabaseBuilder(out).setFileFormat(Database.FileFormat.V2000).create();
        db.setDateTimeType(DateTimeType.LOCAL_DATE_TIME);
        Map<String, Table> tables = new LinkedHashMap<>();
        for (int i = 0; i < TABLES.length; i += 2) {
            String columns = TABLES[i + 1];
            if (columns == null) {
                StringBuilder sb = new StringBuilder("CODEMPLEADO:T5 Nombres:T50 Direccion:M Telefonos:T50 "
                        + "Comision:F Modificable:B Contrasenia:T10 PROGRAMADOR:B ACTIVO:B");
                for (int p = 2; p <= 40; ++p)
                    sb.append(" PERMISO").append(p).append(":B");
                columns = sb.toString();
            }
            tables.put(TABLES[i], create(db, TABLES[i], columns.split(" ")));
        }
        if (rejects)
            fillRejects(tables);
        else
            fill(tables);
        db.close();
        writeJson(new File(out.getPath().replaceFirst("\\.[^.\\/]*$", "") + ".json"));
    }

    static Table create(Database db, String name, String[] cols) throws Exception {
        TableBuilder tb = new TableBuilder(name);
        String[] names = new String[cols.length];
        String key = null;
        for (int i = 0; i < cols.length; ++i) {
            String[] p = cols[i].split(":");
            names[i] = p[0];
            String t = p[1];
            ColumnBuilder cb = new ColumnBuilder(p[0]);
            switch (t.charAt(0)) {
            case 'A': cb.setType(DataType.LONG).setAutoNumber(true); key = p[0]; break;
            case 'L': cb.setType(DataType.LONG); break;
            case 'T': cb.setType(DataType.TEXT).setLengthInUnits(Integer.parseInt(t.substring(1)))
                          .setCompressedUnicode(true); break;
            case 'M': cb.setType(DataType.MEMO).setCompressedUnicode(true); break;
            case 'C': cb.setType(DataType.MONEY); break;
            case 'F': cb.setType(DataType.DOUBLE); break;
            case 'D': cb.setType(DataType.SHORT_DATE_TIME); break;
            case 'B': cb.setType(DataType.BOOLEAN); break;
            case 'O': cb.setType(DataType.OLE); break;
            default: throw new IllegalArgumentException(cols[i]);
            }
            tb.addColumn(cb);
        }
        if (key != null)
            tb.setPrimaryKey(key);
        columnsOf.put(name, names);
        written.put(name, new ArrayList<>());
        return tb.toTable(db);
    }

    // Adds a row (values by column name; missing ones null) and records what the file holds.
    static Map<String, Object> add(Table t, Map<String, Object> values) throws Exception {
        String[] names = columnsOf.get(t.getName());
        Object[] row = new Object[names.length];
        for (int i = 0; i < names.length; ++i)
            row[i] = values.get(names[i]);
        Object[] stored = t.addRow(row);
        Map<String, Object> rec = new LinkedHashMap<>();
        for (int i = 0; i < names.length; ++i) {
            Object v = stored[i];
            if (v == null && t.getColumn(names[i]).getType() == DataType.BOOLEAN)
                v = Boolean.FALSE;
            rec.put(names[i], v);
        }
        written.get(t.getName()).add(rec);
        return rec;
    }

    static void delete(Table t, String key, int value) throws Exception {
        var cursor = com.healthmarketscience.jackcess.CursorBuilder.createCursor(t);
        if (!cursor.findFirstRow(t.getColumn(key), value))
            throw new IllegalStateException(t.getName() + " " + value);
        cursor.deleteCurrentRow();
        written.get(t.getName()).removeIf(r -> ((Number) r.get(key)).intValue() == value);
    }

    static Map<String, Object> row(Object... kv) {
        Map<String, Object> m = new LinkedHashMap<>();
        for (int i = 0; i < kv.length; i += 2)
            m.put((String) kv[i], kv[i + 1]);
        return m;
    }

    static BigDecimal money(long tenThousandths) {
        return BigDecimal.valueOf(tenThousandths, 4);
    }

    static <T> T pick(T[] a) {
        return a[rnd.nextInt(a.length)];
    }

    static LocalDateTime day(int year, int dayOfYear, boolean withTime) {
        LocalDateTime d = LocalDate.ofYearDay(year, dayOfYear).atStartOfDay();
        if (withTime)
            d = d.plusHours(rnd.nextInt(24)).plusMinutes(rnd.nextInt(60)).plusSeconds(rnd.nextInt(60));
        return d;
    }

    static void fill(Map<String, Table> t) throws Exception {
        String[] units = {"Gerencia general", "Administración y finanzas", "Logística", "Producción",
            "Recursos humanos", "Atención al público"};
        for (int i = 0; i < units.length; ++i)
            add(t.get("UNIDADOP"), row("CODUNIDAD", i + 1, "NOMBREUNIDAD", units[i], "NIVEL", i % 3));
        String[] puestos = {"Gerente", "Contador", "Bodeguero", "Técnico", "Secretaria", "Conserje"};
        for (String p : puestos)
            add(t.get("PUESTOS"), row("NOMBREPUESTO", p));
        delete(t.get("PUESTOS"), "CODPUESTO", 6); // a gap in the autonumbers
        String[][] clas = {{"MOB", "Mobiliario y equipo de oficina"}, {"COMP", "Equipo de cómputo"},
            {"VEH", "Vehículos"}, {"HERR", "Herramientas"}, {"EDIF", "Edificios y construcción"},
            {"TEL", "Telefonía"}, {"ELEC", "Equipo eléctrico"}, {"LIBR", "Libros y publicaciones"}};
        for (String[] c : clas)
            add(t.get("CLASIFICACIONES"), row("CODIGO", c[0], "CLASIFICACION", c[1]));

        List<String> employees = new ArrayList<>();
        for (int i = 1; i <= 40; ++i) {
            String code = String.format("%05d", i);
            employees.add(code);
            // Employee 13 has a position that does not exist and 14 a unit that does not exist.
            add(t.get("EMPLEADOS"), row("CODEMPLEADO", code, "UNIDADOP", i == 14 ? 77 : 1 + i % units.length,
                "NOMBRE", NAMES[i % NAMES.length] + " " + i,
                "DIRECCION", i % 5 == 0 ? null : "Calle " + i + ", colonia Señorial\r\nCiudad de Panamá",
                "TELEFONOS", i % 4 == 0 ? null : "2" + (100000 + i * 37), "PUESTO", i == 13 ? 99 : 1 + i % 5));
        }

        byte[] png = png();
        OleBlob logo = new OleBlob.Builder().setSimplePackageBytes(png).setSimplePackageFileName("logo.png")
                .setSimplePackageFilePath("C:\\Logos\\logo.png").toBlob();
        add(t.get("DATOS"), row("RAZONSOCIAL", "Compañía Ñandú de Servicios, S.A.", "DIRECCION",
            "Avenida Perú, edificio Güell, piso 3", "NIT", "0614-150384-101-9", "TELEFONOS", "2222-3333",
            "LOGO", logo.getBytes(1, (int) logo.length())));
        // What the test expects to find once the wrapper is gone.
        written.get("DATOS").get(0).put("LOGO", png);

        Object[][] users = {{"ADM", "ADMINISTRADOR", "velmora", true, true},
            {"MGR", "GERENCIA GENERAL", "Gerencia1", false, true}, {"AUD", "AUDITORÍA", "", false, true},
            {"OLD", "USUARIO RETIRADO", null, false, false}, {"INA", "INACTIVA", "karen1", false, false}};
        for (Object[] u : users) {
            Map<String, Object> r = row("CODEMPLEADO", u[0], "Nombres", u[1], "Direccion", "Oficina " + u[0],
                "Telefonos", null, "Comision", 0.125 * u[0].hashCode() % 7, "Modificable", true,
                "Contrasenia", u[2], "PROGRAMADOR", u[3], "ACTIVO", u[4]);
            for (int p = 2; p <= 40; ++p)
                r.put("PERMISO" + p, (Boolean) u[3] || (u[0].equals("MGR") && p % 2 == 0));
            add(t.get("USUARIOS"), r);
        }
        add(t.get("CONFIG"), row("IMPRESORA", "Zebra TLP 2844", "TAMANO", "50 x 25 mm"));

        // One card per employee, and one whose employee does not exist.
        List<Integer> cards = new ArrayList<>();
        for (int i = 0; i <= employees.size(); ++i) {
            String emp = i < employees.size() ? employees.get(i) : "99999";
            Map<String, Object> r = add(t.get("TRESP"), row("FECHA", day(2008 + i % 6, 1 + i * 7, i % 3 == 0),
                "EMPLEADO", emp, "PUESTO", 1 + i % 5, "UNIDADOPERATIVA", 1 + i % units.length,
                "OBSERVACIONES", i % 6 == 0 ? "Tarjeta revisada por auditoría ñ" : null));
            cards.add((Integer) r.get("CODTARJETA"));
        }

        // Depreciation runs and their ledger.
        for (int y = 0; y < 2; ++y)
            add(t.get("DeprecAdj"), row("Fecha", day(2012 + y, 365, false), "Descripcion",
                "Depreciación del año " + (2012 + y), "Anio", 2012 + y));

        List<Integer> lines = new ArrayList<>();
        for (int i = 0; i < 3000; ++i) {
            int card = cards.get(rnd.nextInt(cards.size()));
            String clasi = i % 97 == 0 ? "ZZZ" : clas[rnd.nextInt(clas.length)][0];
            int qty = 1 + rnd.nextInt(i % 50 == 0 ? 500 : 5);
            long cost = (long) rnd.nextInt(250000000) + (i % 3 == 0 ? 5555 : 0); // up to 25,000.0000
            boolean fungible = i % 11 == 0;
            boolean operated = i % 9 != 0;
            boolean retired = i % 41 == 0;
            int year = 2005 + rnd.nextInt(9);
            Map<String, Object> r = row("CODTARJETA", card, "CODCLASI", clasi,
                "CODIGO", clasi + String.format("%06d", i + 1) + String.format("%02d", year % 100),
                "DESCRIPCION", pick(WORDS) + " " + pick(QUALIFIERS) + (i % 13 == 0 ? " «ÁÉÍÓÚ»" : ""),
                "LOCALIZACION", pick(PLACES), "LOCALIZACIONANT", i % 7 == 0 ? pick(PLACES) : null,
                "CANTIDAD", qty, "COSTO", money(cost), "IMPORTE", money(cost * qty), "FUNGIBLE", fungible,
                "DEPRECIABLE", !fungible, "OPERADO", operated, "PORDEPREC", fungible ? 0.0 : 10.0 + (i % 4) * 2.5,
                "VALORRESCATE", money(i % 5 == 0 ? 10000 : 0),
                "FECHAINGRESO", day(year, 1 + rnd.nextInt(360), i % 4 == 0),
                "DEPRECDESDE", i % 10 == 0 ? null : day(2014, 1, false), "CAMBIO", false, "RETIRADO", retired,
                "CODIGORETIRO", retired ? 1 + (i % 3) : 0, "SELECCIONADO", false,
                "FECHARETIRO", retired ? day(2013, 200, true) : null,
                "NOTAS", i % 500 == 0 ? longNote(i) : (i % 17 == 0 ? "Nota del bien " + i + ": revisar pintura" : null),
                "DeprecAcum", money(0), "RevalAcum", money(i % 23 == 0 ? 1234567 : 0),
                "ImporteNeto", money(0), "DeprecTemp", null, "DeprecAnterior", money(i % 29 == 0 ? 50000 : 0));
            Map<String, Object> rec = add(t.get("DTRESP"), r);
            lines.add((Integer) rec.get("CODDETALLE"));
        }
        // Gaps in the line numbers, as deleted lines leave them.
        for (int gone : new int[] {5, 6, 1500, 2999})
            delete(t.get("DTRESP"), "CODDETALLE", gone);

        // Ledger rows; each operated line's DeprecAcum becomes the sum of its rows, as the program keeps it.
        Map<Integer, Long> acc = new LinkedHashMap<>();
        for (Map<String, Object> line : written.get("DTRESP")) {
            int code = (Integer) line.get("CODDETALLE");
            if (!(Boolean) line.get("OPERADO") || (Boolean) line.get("FUNGIBLE") || code % 3 != 0)
                continue;
            long gross = ((BigDecimal) line.get("IMPORTE")).movePointRight(4).longValueExact();
            for (int run = 1; run <= 2; ++run) {
                long dep = (gross / 10 / 100) * 100 + (run == 2 ? 5000 : 0); // whole cents
                acc.merge(code, dep, Long::sum);
                add(t.get("DeprecAcum"), row("CodigoAdj", run, "ANIO", 2011 + run, "Codigo", code,
                    "ImporteBruto", money(gross), "DeprecAcum", money(dep), "Revaluaciones", money(0),
                    "ImporteNeto", money(gross - dep), "Descripcion", "Depreciación del año " + (2011 + run),
                    "Empleado", "ADM", "Fecha", "31/12/" + (2011 + run), "DeprecActual", null));
            }
        }
        // A ledger row of a line that does not exist.
        add(t.get("DeprecAcum"), row("CodigoAdj", 1, "ANIO", 2012, "Codigo", 999999, "ImporteBruto",
            money(10000), "DeprecAcum", money(100), "Revaluaciones", money(0), "ImporteNeto", money(9900),
            "Descripcion", "Fila huérfana", "Empleado", "ADM", "Fecha", "31/12/2012", "DeprecActual", money(0)));
        Table dt = t.get("DTRESP");
        var cursor = com.healthmarketscience.jackcess.CursorBuilder.createCursor(dt);
        for (var r : cursor) {
            Long sum = acc.get((Integer) r.get("CODDETALLE"));
            if (sum == null)
                continue;
            BigDecimal d = money(sum);
            long gross = ((BigDecimal) r.get("IMPORTE")).movePointRight(4).longValueExact();
            r.put("DeprecAcum", d);
            r.put("ImporteNeto", money(gross - sum));
            cursor.updateCurrentRowFromMap(r);
        }
        for (Map<String, Object> rec : written.get("DTRESP")) {
            Long sum = acc.get((Integer) rec.get("CODDETALLE"));
            if (sum == null)
                continue;
            long gross = ((BigDecimal) rec.get("IMPORTE")).movePointRight(4).longValueExact();
            rec.put("DeprecAcum", money(sum));
            rec.put("ImporteNeto", money(gross - sum));
        }

        for (int i = 0; i < 5; ++i)
            add(t.get("CAMBIOS"), row("FECHA", day(2013, 10 + i * 30, i == 2), "OBSERVACIONES",
                i == 4 ? null : "Traslado de activos número " + (i + 1), "OPERADO", i < 4,
                "TARJETAENTREGA", cards.get(i), "TARJETARECIBE", cards.get(i + 1), "ENPROCESO", i == 4));
        for (int i = 0; i < 12; ++i) {
            Map<String, Object> line = written.get("DTRESP").get(i * 7);
            add(t.get("DCAMBIOS"), row("CODIGOCAMBIOS", i == 11 ? 42 : 1 + i % 4, "CANTIDAD", 1,
                "CODBIENENTREGADO", line.get("CODIGO"), "CODEMPANT", employees.get(i),
                "CODEMPACT", employees.get(i + 1), "LOCALIZACIONANT", pick(PLACES), "LOCALIZACIONACT", pick(PLACES)));
        }
        for (int i = 0; i < 3; ++i)
            add(t.get("BAJAS"), row("FECHA", day(2013, 200, false), "UNIDADOPERATIVA", 1 + i, "EMPLEADO",
                employees.get(i), "JUSTIFICACION", "Bienes dañados sin reparación posible (" + (i + 1) + ")",
                "OPERADO", i < 2, "CODTARJETA", cards.get(i)));
    }

    // Two classification codes that differ only in case (one key for the new file, which compares
    // without case), an amount past the program's limit, and rows that go over fine.
    static void fillRejects(Map<String, Table> t) throws Exception {
        add(t.get("CLASIFICACIONES"), row("CODIGO", "MOB", "CLASIFICACION", "Mobiliario"));
        add(t.get("CLASIFICACIONES"), row("CODIGO", "mob", "CLASIFICACION", "Mobiliario repetido"));
        add(t.get("CLASIFICACIONES"), row("CODIGO", "COMP", "CLASIFICACION", "Cómputo"));
        add(t.get("DTRESP"), row("CODTARJETA", 1, "CODCLASI", "MOB", "DESCRIPCION", "Silla", "CANTIDAD", 1,
            "COSTO", money(125000), "IMPORTE", money(125000), "OPERADO", true));
        add(t.get("DTRESP"), row("CODTARJETA", 1, "CODCLASI", "MOB", "DESCRIPCION", "Edificio", "CANTIDAD", 1,
            "COSTO", money(12345678901234L), "IMPORTE", money(12345678901234L), "OPERADO", true));
        add(t.get("DTRESP"), row("CODTARJETA", 1, "CODCLASI", "COMP", "DESCRIPCION", "Laptop", "CANTIDAD", 2,
            "COSTO", money(7500000), "IMPORTE", money(15000000), "OPERADO", true));
    }

    // A note longer than one page, so it is stored over several long-value pages.
    static String longNote(int i) {
        StringBuilder sb = new StringBuilder();
        while (sb.length() < 9000)
            sb.append("Mantenimiento preventivo número ").append(sb.length()).append(" — ñandú, pingüino. ");
        return "Bien " + i + ": " + sb;
    }

    // A small picture of our own making: 16 x 8 pixels, RGB, as a PNG file.
    static byte[] png() throws Exception {
        int w = 16, h = 8;
        ByteArrayOutputStream raw = new ByteArrayOutputStream();
        for (int y = 0; y < h; ++y) {
            raw.write(0);
            for (int x = 0; x < w; ++x) {
                raw.write(x * 16);
                raw.write(y * 32);
                raw.write(128);
            }
        }
        Deflater def = new Deflater();
        def.setInput(raw.toByteArray());
        def.finish();
        byte[] buf = new byte[4096];
        int n = def.deflate(buf);
        ByteArrayOutputStream png = new ByteArrayOutputStream();
        png.write(new byte[] {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
        chunk(png, "IHDR", new byte[] {0, 0, 0, (byte) w, 0, 0, 0, (byte) h, 8, 2, 0, 0, 0});
        byte[] idat = new byte[n];
        System.arraycopy(buf, 0, idat, 0, n);
        chunk(png, "IDAT", idat);
        chunk(png, "IEND", new byte[0]);
        return png.toByteArray();
    }

    static void chunk(ByteArrayOutputStream out, String type, byte[] data) throws Exception {
        byte[] t = type.getBytes(StandardCharsets.US_ASCII);
        out.write(new byte[] {(byte) (data.length >> 24), (byte) (data.length >> 16), (byte) (data.length >> 8),
            (byte) data.length});
        out.write(t);
        out.write(data);
        CRC32 crc = new CRC32();
        crc.update(t);
        crc.update(data);
        long c = crc.getValue();
        out.write(new byte[] {(byte) (c >> 24), (byte) (c >> 16), (byte) (c >> 8), (byte) c});
    }

    static void writeJson(File f) throws Exception {
        try (Writer w = new OutputStreamWriter(new FileOutputStream(f), StandardCharsets.UTF_8)) {
            w.write("{\n");
            int ti = 0;
            for (var e : written.entrySet()) {
                w.write("  " + quote(e.getKey()) + ": [\n");
                int ri = 0;
                for (Map<String, Object> r : e.getValue()) {
                    w.write("    {");
                    int ci = 0;
                    for (var c : r.entrySet()) {
                        w.write((ci++ > 0 ? ", " : "") + quote(c.getKey()) + ": " + value(c.getValue()));
                    }
                    w.write(++ri < e.getValue().size() ? "},\n" : "}\n");
                }
                w.write(++ti < written.size() ? "  ],\n" : "  ]\n");
            }
            w.write("}\n");
        }
    }

    // Money as exact text with four decimals, dates as ISO text, pictures as base64.
    static String value(Object v) {
        if (v == null)
            return "null";
        if (v instanceof BigDecimal)
            return quote(((BigDecimal) v).setScale(4).toPlainString());
        if (v instanceof LocalDateTime)
            return quote(((LocalDateTime) v).format(DateTimeFormatter.ofPattern("yyyy-MM-dd'T'HH:mm:ss")));
        if (v instanceof byte[])
            return quote(Base64.getEncoder().encodeToString((byte[]) v));
        if (v instanceof String)
            return quote((String) v);
        if (v instanceof Double)
            return Double.toString((Double) v);
        return v.toString();
    }

    static String quote(String s) {
        StringBuilder sb = new StringBuilder("\"");
        for (char c : s.toCharArray()) {
            if (c == '"' || c == '\\')
                sb.append('\\').append(c);
            else if (c < 0x20)
                sb.append(String.format("\\u%04x", (int) c));
            else
                sb.append(c);
        }
        return sb.append('"').toString();
    }
}
