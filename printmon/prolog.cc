// The prolog's first half: header, code vectors, parameters, geometry,
// constants, strings, fonts, page counter and margin texts (see prolog.h).
#include "printmon/prolog.h"

#include <string>

#include "printmon/geometry.h"
#include "printmon/ps_text.h"

namespace quill {

namespace {

// PostScript treats a line end as white space, so a definition may be spread over several
// fragments, but a break must fall between tokens. A name, number or string has to stay whole
// within one fragment. The views may point to temporary strings, which live until the call
// returns; a sink must not keep them.
void Lines(LineSink& out, std::initializer_list<std::string_view> fragments) {
    for (std::string_view f : fragments) out.WriteLine(f);
}

// A 16-bit number in decimal, "-" when negative, no padding.
std::string Num(int v) {
    // The cast wraps values outside the 16-bit range: 40000 is written as -25536.
    return std::to_string(static_cast<SHORT>(v));
}

// Defines Modify, which takes a base font name, a new name and an array of code and glyph pairs,
// popped in reverse order. It copies the font's dictionary without FID, because definefont adds
// its own, and copies the Encoding array too, so that the base font keeps its encoding. Each turn
// of the repeat then stores one glyph name at its code; 220 array elements give 110 turns.
void ReencodingProcedure(LineSink& out) {
    Lines(out, {"/tempdict 24 dict def ",
                "/Modify",
                " { tempdict begin",
                "   /codepoints exch def",
                "   /newfontname exch def",
                "   /basefontname exch def",
                "   /basefontdict basefontname findfont def",
                "   /newfont basefontdict maxlength dict def",
                "   basefontdict",
                "    { exch dup /FID ne",
                "      { dup /Encoding eq",
                "       { exch dup length array copy newfont 3 1 roll put }",
                "       { exch newfont 3 1 roll put }",
                "        ifelse",
                "      }",
                "      { pop pop }",
                "      ifelse",
                "    } forall",
                "   newfont /FontName newfontname put",
                "   codepoints aload pop",
                "   codepoints length 2 idiv",
                "   { newfont /Encoding get 3 1 roll put } repeat",
                "   newfontname newfont definefont pop",
                "   end",
                "  } def"});
}

// Writes one PostScript array of alternating codes and glyph names, the pair order that Modify
// unpacks. Both variants define the same name, codevector, so the one written last is in force.
void CodeVector(LineSink& out, bool bars) {
    out.WriteLine("/codevector [");
    for (const CodePoint& c : kCodeVector)
        out.WriteLine(" " + std::to_string(c.code) + " /" + (bars ? c.bars : c.nls));
    out.WriteLine(" ] def");
}

// The order matters because LINESIZE is computed as its line runs, so PTSIZE and LEADSIZE must
// already be defined. Leading counts in tenths of a point: size 10 with lead_size 20 gives a line
// of 12 points.
void Parameters(const MonitorSettings& s, LineSink& out) {
    const std::string pt = Num(s.point_size);
    Lines(out, {"/PTSIZE ", pt, " def", "/BASESIZE ", pt, " def", "/ALTSIZE ", Num(s.alttypesize),
                " def", "/LEADSIZE ", Num(s.lead_size), " def",
                "/LINESIZE PTSIZE LEADSIZE 0.1 mul add def", "/BUFSIZE 30800 def",
                "/buf BUFSIZE string def", "/NFRAMES ", Num(s.nframes), "  def"});
}

// LM and RM are working values that bumppage switches between the OLM/ORM and ELM/ERM pairs, so
// the originals are kept under their own names. TM is lowered by the point size, and the top
// margin texts add PTSIZE back: a setting of 756 with size 10 gives TM 746 and puts those texts at
// 756.
void Geometry(const MonitorSettings& s, LineSink& out) {
    Lines(out, {"/OLM ",
                Num(s.LM),
                " def",
                "/LM ",
                Num(s.LM),
                " def",
                "/ORM ",
                Num(s.RM),
                " def",
                "/RM ",
                Num(s.RM),
                " def",
                "/ELM ",
                Num(s.ELM),
                " def",
                "/ERM ",
                Num(s.ERM),
                " def",
                "/TM ",
                Num(s.TM - s.point_size),
                " def",
                "/BM ",
                Num(s.BM),
                " def",
                "/PTSWIDE ",
                Num(PointsOf(s.paper_width)),
                " def",
                "/PTSHIGH ",
                Num(PointsOf(s.paper_height)),
                " def",
                s.rotate == 0 ? "/ROTATED 0 def" : "/ROTATED 90 def"});
}

void Constants(const MonitorSettings& s, LineSink& out) {
    // The doubled backslash reaches the printer as \f, which PostScript reads as a form feed
    // inside the string. The percent sign in PSTAG starts no comment because it stands within
    // parentheses.
    Lines(out, {"/BLANK ( ) def", "/FORMFEED (\\f) def", "/SEMICOL (;) def", "/COMMA (,) def",
                "/anytext false def", std::string("/PSTAG (%") + "!) def",
                s.foliocode != 0 ? "/FOLIOMODE true def" : "/FOLIOMODE false def"});
}

void Strings(const MonitorSettings& s, std::string_view jobName, std::string_view date,
             LineSink& out) {
    // Parentheses, body and def go out as one fragment, since a line end inside the parentheses
    // would become part of the string. A body of A(1) comes out as (A\(1\)) def.
    auto text = [](std::string_view body) { return "(" + std::string(body) + ") def "; };
    // jobName goes in as it is because it arrives escaped; PsStringBody would double its
    // backslashes again. The other three texts are plain and are escaped here. The page counter
    // starts at 0, so the first bumppage makes it 1.
    Lines(out,
          {"/STRING1 ", text(PsStringBody(s.STRING1)), "/STRING2 ", text(PsStringBody(s.STRING2)),
           "/JOBNAME ", text(jobName), "/DATE ", text(PsStringBody(date)), "/pagecounter 0 def"});
}

// Either re-encoding switch makes all three fonts go through Modify, which runs as these lines are
// read, so Modify and codevector must already be defined. PTSIZE and ALTSIZE are looked up each
// time a font procedure runs, as bind replaces only operators; a later change of size therefore
// takes effect at the next call.
void Fonts(const MonitorSettings& s, LineSink& out) {
    const std::string mainName = "/" + PsName(s.FONTNAME), boldName = "/" + PsName(s.BOLDNAME);
    if (s.nlschars || s.bars) {
        Lines(out, {mainName, " /Modifiedfont codevector Modify", "/mainfont { /Modifiedfont ",
                    " findfont PTSIZE scalefont setfont } bind def", "/altfont { /Modifiedfont ",
                    " findfont ALTSIZE scalefont setfont } bind def", boldName,
                    " /Modifiedbold codevector Modify", "/boldfont { /Modifiedbold ",
                    " findfont PTSIZE scalefont setfont } bind def"});
    } else {
        Lines(out, {"/mainfont { ", mainName, " findfont PTSIZE scalefont setfont } bind def",
                    "/altfont {  ", mainName, " findfont ALTSIZE scalefont setfont } bind def",
                    "/boldfont { ", boldName, " findfont PTSIZE scalefont setfont } bind def"});
    }
}

// In folio mode page 1 takes the OLM/ORM margins and page 2 the ELM/ERM ones, with foliopage true
// on even pages. Without it every page is treated as odd. The number string has room for four
// digits, up to page 9999.
void PageCounter(LineSink& out) {
    Lines(out, {"/bumppage { /pagecounter pagecounter 1 add def",
                "  FOLIOMODE {pagecounter 2 mod 0 eq { /foliopage true def ",
                "               /LM ELM def /RM ERM def }",
                "    {/foliopage false def /LM OLM def /RM ORM def} ifelse }",
                "    {/foliopage false def /LM OLM def /RM ORM def} ifelse  ", "   } def",
                "/pagenum {pagecounter 4 string cvs} bind def "});
}

// Each procedure expects its string on the stack and uses its width in the current font. Centred
// text starts at the middle of LM and RM less half the width: margins 72 and 540 with a width of
// 100 give 306 - 50 = 256. Bottom texts sit 1.2 times ALTSIZE below BM, so BM 72 and size 10 put
// them at 60.
void MarginTextProcedures(LineSink& out) {
    Lines(out, {"/tcprint { dup stringwidth pop 0.5 mul LM RM add ",
                "  0.5 mul exch sub TM PTSIZE add moveto show }  def ",
                "/trprint { dup stringwidth pop RM exch sub TM ", " PTSIZE add moveto show }  def",
                "/tlprint {  LM  TM ", " PTSIZE add moveto show }  def",
                "/bcprint { dup stringwidth pop 0.5 mul LM RM add ",
                "  0.5 mul exch sub BM ALTSIZE 1.2 mul sub ", "  moveto show }  def ",
                "/brprint { dup stringwidth pop RM exch sub BM ",
                " ALTSIZE 1.2 mul sub moveto show }  def", "/blprint { LM  BM ",
                " ALTSIZE 1.2 mul sub moveto show }  def"});
}

// One margin text: the word for its code put into the position's fragment.
void MarginText(LineSink& out, SHORT code, std::string_view place) {
    // The index is the code stored in the settings, so the order is fixed. Code 3 has no word and
    // means no text. All the words, pagenum included, leave a string on the stack for the
    // procedure in place.
    static const char* const kWords[] = {"STRING1", "STRING2", "pagenum",
                                         nullptr,   "DATE",    "JOBNAME"};
    // The range test must come before the table lookup.
    if (code < 0 || code > 5 || kWords[code] == nullptr) return;
    out.WriteLine(" " + std::string(kWords[code]) + std::string(place));
}

// altfont comes first so that widths are measured in the font that is shown. The corner texts swap
// sides when foliopage is true: the top right text goes to the left on even pages. As bumppage
// defines foliopage, it has to run before endpage.
void EndPage(const MonitorSettings& s, LineSink& out) {
    out.WriteLine("/endpage { altfont  ");
    MarginText(out, s.tccode, " tcprint ");
    MarginText(out, s.trcode, " foliopage {tlprint}{trprint} ifelse ");
    MarginText(out, s.tlcode, " foliopage {trprint}{tlprint} ifelse ");
    MarginText(out, s.bccode, " bcprint ");
    MarginText(out, s.brcode, " foliopage {blprint}{brprint} ifelse ");
    MarginText(out, s.blcode, " foliopage {brprint}{blprint} ifelse ");
    out.WriteLine(" } def ");
}

}  // namespace

void WriteProlog(const MonitorSettings& s, std::string_view jobName, std::string_view date,
                 LineSink& out) {
    Lines(out, {std::string("%") + "!PS-Adobe-1.0", "%%Creator: Zeb Tessaro QUILLMON Monitor v2.14",
                "%%EndComments", "%%StartProlog", "% Plain text set by the printer-port monitor:",
                "% the text follows the prolog and is read by printtext."});
    // These blocks come before Fonts, which uses Modify and codevector under the same two
    // switches. With both set, the bars vector comes second and is the one the fonts get.
    if (s.nlschars) {
        ReencodingProcedure(out);
        CodeVector(out, false);
    }
    if (s.bars) {
        ReencodingProcedure(out);
        CodeVector(out, true);
    }
    Parameters(s, out);
    Geometry(s, out);
    Constants(s, out);
    Strings(s, jobName, date, out);
    Fonts(s, out);
    PageCounter(out);
    MarginTextProcedures(out);
    EndPage(s, out);
    // This must stay last: it ends with printtext, which reads the input that follows, so a line
    // written after it would be taken for job text.
    WriteLayout(s, out);
}

}  // namespace quill
