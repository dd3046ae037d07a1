// The prolog's second half: the PostScript procedures that read the job's
// lines and lay them out (line numbers, tabs, printer escapes, wrapping, page
// breaks, two or four pages per sheet), the setup and the call "printtext".
#include <string>

#include "printmon/prolog.h"
#include "printmon/ps_text.h"

namespace quill {

namespace {

// Writes the PostScript procedures that lay out a text job, then the call that starts them. In the
// PostScript, printtext reads the job's lines, showline wraps each one, pshow prints the pieces,
// and newline, endframe and topofpage move on to the next line or page. Procedure bodies look
// names up when they run, so they may use names defined later; a value computed during definition,
// such as TABWIDTH, needs its names first. The procedures share the pen position, the page counter
// and the anytext flag.
void Lines(LineSink& out, std::initializer_list<std::string_view> fragments) {
    for (std::string_view f : fragments) out.WriteLine(f);
}

void LineNumbers(LineSink& out) {
    // The number ends ALTSIZE to the left of the pen, and the pen then returns to where it was.
    Lines(out, {"/linenum {thisline 6 string cvs} def",
                "/showlinenum { currentpoint exch linenum altfont ",
                " stringwidth pop sub ALTSIZE sub exch moveto linenum show",
                " currentpoint exch ALTSIZE add exch moveto} bind def"});
}

void Tabs(const MonitorSettings& s, LineSink& out) {
    // Tab stops lie TABWIDTH apart, counted from LM. With a width of 40, a pen 50 past LM gives
    // 1.251, rounded up to 2, so it moves to 80; the .001 sends a pen already on a stop to the
    // next one.
    Lines(out, {"/TABSTRING ", "(" + PsStringBody(s.TABSTRIN) + ") def ",
                "/TABWIDTH mainfont TABSTRING stringwidth pop def", "/TAB (\\t) def",
                "/dotab { currentpoint pop LM sub TABWIDTH div .001 ",
                " add ceiling TABWIDTH mul LM add currentpoint exch ", " pop moveto } def",
                "/tshow { {TAB search {show pop dotab} {show exit} ", " ifelse } loop } def"});
}

// The commands "doesc" knows, in the order it tries them.
constexpr const char* kEscapeRows[] = {
    " dup 58 eq {/PTSIZE BASESIZE 0.833 mul def adjline mainfont exit} if ",
    " dup 69 eq {boldfont exit} if ",
    " dup 70 eq {mainfont exit} if ",
    " dup 71 eq {boldfont exit} if ",
    " dup 72 eq {mainfont exit} if ",
    " dup 91 eq {exch delete1 deletec exch exit} if ",
    " dup 83 eq {exch delete1 exch exit} if ",
    " dup 110 eq {exch delete1 exch exit} if ",
    " dup 73 eq {exch delete1 exch exit} if ",
    " dup 87 eq {exch delete1 exch exit} if ",
    " dup 80 eq {exch delete1 exch exit} if ",
    " dup 67 eq {exch delete1 exch exit} if ",
    " dup 78 eq {exch delete1 exch exit} if ",
    " dup 51 eq {exch delete1 exch exit} if ",
    " dup 65 eq {exch delete1 exch exit} if ",
    " dup 53 eq {exch delete1 exch exit} if ",
    " dup 75 eq {exch deletec exch exit} if ",
    " dup 90 eq {exch deletec exch exit} if ",
    " dup 76 eq {exch deletec exch exit} if ",
    " dup 61 eq {exch deletec exch exit} if ",
    " dup 89 eq {exch deletec exch exit} if ",
    " dup 37 eq {pop pop  ( ) 37   exit} if ",
    " dup 40 eq {exch delete1 delete1 delete1 exch exit} if ",
    " dup 42 eq {exch delete1 delete1 delete1 exch exit} if ",
    " dup 38 eq {exch deletedor2 delete1 exch exit} if ",
    " dup 88 eq {exch delete1 delete1 exch exit} if ",
};

void PrinterEscapes(LineSink& out) {
    // The show procedures nest: pshow splits at SI and hands the pieces to soshow, then dc4show,
    // dc2show, eshow and tshow, so text before a code is shown before the code takes effect. A
    // BASESIZE of 10 becomes 5.84 after SI and 14 after SO. deletec drops a two-byte count, low
    // byte first, and that many bytes: 3, 0 removes 5 bytes in all.
    Lines(out, {"/adjline {/LINESIZE PTSIZE LEADSIZE 0.1 mul add def } def ",
                "/ESC <1b> def",
                "/SI <0f> def",
                "/DC2 <12> def",
                "/DC4 <14> def",
                "/SO <0e> def",
                "/dodc2 { /PTSIZE BASESIZE  def adjline mainfont } def ",
                "/dodc4 { /PTSIZE BASESIZE  def adjline mainfont } def ",
                "/dosi { /PTSIZE BASESIZE 0.584 mul def adjline mainfont } def ",
                "/doso { /PTSIZE BASESIZE 1.4 mul def adjline mainfont } def ",
                "/eshow {{ ESC search {tshow pop doesc} {tshow exit} ",
                " ifelse } loop } def  ",
                "/dc2show {{ DC2 search {eshow pop dodc2} {eshow exit} ",
                " ifelse } loop } def  ",
                "/dc4show {{ DC4 search {dc2show pop dodc4} {dc2show exit} ",
                " ifelse } loop } def  ",
                "/soshow {{ SO search {dc4show pop doso} {dc4show exit} ",
                " ifelse } loop } def  ",
                "/pshow {{ SI search {soshow pop dosi} {soshow exit} ",
                " ifelse } loop } def  ",
                "/delete1 {dup length dup 1 le ",
                " {pop pop ()}{1 sub 1 exch getinterval} ifelse} bind def ",
                "/deletedor2 {dup 0 get 100 eq {delete1} {delete1 delete1} ",
                "   ifelse } bind def ",
                "/deletec {dup 1 get 256 mul exch dup 0 get exch ",
                " dup length 4 2 roll add 2 add dup  ",
                " 3 1 roll sub getinterval} bind def ",
                "/doesc {dup 0 get exch delete1 exch ",
                " { "});
    // A row must exit with the code still on top of the remaining string, because the closing pop
    // removes it. A code that no row knows reaches the final exit, and only the code itself is
    // dropped.
    for (const char* row : kEscapeRows) out.WriteLine(row);
    out.WriteLine(" exit } loop pop } def ");
}

void Frames(LineSink& out) {
    // grestore undoes the previous frame's scale and offset. Offsets are divided by MAG because
    // they apply after scaling. For two frames on a sheet 842 high and 595 wide, MAG is (421 - 24)
    // / 595, about 0.667. For four, remainders 1, 2, 3, 0 of pagecounter run top left, top right,
    // bottom left, bottom right when ROTATED is 0; the second set keeps that reading order on a
    // turned sheet. One frame gets neither scaling nor box.
    Lines(out, {" /MINMARGIN 24 def",
                "/newframe",
                " {grestore gsave ",
                " NFRAMES dup 2 eq ",
                " { PTSHIGH 2 div MINMARGIN  sub",
                "  PTSWIDE div  dup /MAG exch def dup scale",
                "  90 rotate",
                "  pagecounter NFRAMES mod 0 eq",
                " {PTSWIDE MINMARGIN MAG div add",
                "  0 PTSHIGH PTSWIDE MAG div add 2 div sub  translate}",
                " {MINMARGIN MAG div 0  PTSWIDE MAG div PTSHIGH add 2 div",
                "  sub translate}",
                "  ifelse drawbox",
                "  } if",
                " 4 eq",
                "  { 0.5 MINMARGIN PTSWIDE div sub dup /MAG exch def dup scale",
                "  pagecounter NFRAMES mod",
                "  ROTATED 0 eq",
                "  { dup 1 eq {MINMARGIN MAG div",
                "   PTSHIGH MAG 2 mul div   translate} if",
                "  dup 2 eq {MINMARGIN MAG div PTSWIDE add",
                "   PTSHIGH MAG 2 mul div translate} if",
                "  dup 3 eq {MINMARGIN MAG div PTSHIGH MAG 2 mul  div",
                "  PTSHIGH sub   translate } if",
                "  0 eq {MINMARGIN MAG div  PTSWIDE add PTSHIGH MAG 2 mul div",
                "     PTSHIGH sub translate} if }",
                "  { dup 2 eq {MINMARGIN MAG div",
                "   PTSHIGH MAG 2 mul div   translate} if",
                "  dup 0 eq {MINMARGIN MAG div PTSWIDE add",
                "   PTSHIGH MAG 2 mul div translate} if",
                "  dup 1 eq {MINMARGIN MAG div PTSHIGH MAG 2 mul  div",
                "                PTSHIGH sub   translate } if",
                "   3 eq {MINMARGIN MAG div  PTSWIDE add PTSHIGH MAG 2 mul div",
                "  PTSHIGH sub translate } if } ifelse",
                "   drawbox  } if",
                " } def "});
}

void ShowLine(bool numbering, LineSink& out) {
    // Each pass shows the text up to the next blank, or up to a comma or semicolon if that word is
    // too wide, and starts a new line first when the piece does not fit. The loop ends once the
    // rest fits whole. An empty line leaves anytext alone.
    Lines(out, {"/showline { ",
                "  { ",
                numbering ? "   dup length 0 ne { /anytext true def maybenum} if dup BLANK search"
                          : "   dup length 0 ne { /anytext true def } if dup BLANK search",
                "   {dup nofit?",
                "      { semicomsearch",
                "         { pop pop pop pop pop semicomsearch }",
                "         { 4 -1 roll pop true} ifelse",
                "      }",
                "      { 4 -1 roll pop true } ifelse",
                "   }",
                "   { pop semicomsearch } ifelse",
                "   { ",
                "   dup nofit?  { newline } if ",
                "   pshow pshow ",
                "   }",
                "   { ",
                "   dup nofit? { newline } if ",
                "   pshow newline exit",
                "   } ifelse ",
                "   dup nofit? not { pshow newline exit } if",
                "  }  loop ",
                "           }  def"});
}

void PrintText(bool numbering, LineSink& out) {
    Lines(out, {"/printtext", "{", " { ", "  currentfile buf readline  "});
    // Runs between readline and the test of its result, so it must leave the stack alone; empty
    // lines count too.
    if (numbering) out.WriteLine("/thisline thisline 1 add def");
    // PSTAG ends the text; the empty string pushed there is needed because the code after the loop
    // takes a string, which readline leaves at end of file.
    Lines(out, {"  { PSTAG search ", "  { pop pop pop ()  exit  }", "   { FORMFEED search ",
                "       { showline pop anytext {endframe} if ",
                "        topofpage dup length 0 ne {showline}{pop} ifelse}", "       {   showline}",
                "       ifelse", "   } ifelse ", "  } ", "  {exit} ifelse ", " } loop "});
    // With both counters equal, maybenum prints no number for text shown after the loop.
    if (numbering) out.WriteLine("/thisline oldline def");
    Lines(out, {"  FORMFEED search ", "   {  showline pop dup length 0 ne ",
                "      { anytext {endframe} if topofpage showline }", "      { pop } ifelse } ",
                "   { showline } ifelse ", " endpage anytext {showpage } if ", "  } def"});
}

}  // namespace

void WriteLayout(const MonitorSettings& s, LineSink& out) {
    const bool numbering = s.numbering != 0;
    if (numbering) LineNumbers(out);
    Tabs(s, out);
    // Either branch must define pshow, which showline calls.
    if (s.nlschars || s.bars)
        PrinterEscapes(out);
    else
        out.WriteLine(" /pshow { tshow } def ");
    Lines(out, {"/nofit?", " { stringwidth pop currentpoint pop add RM gt", " } def"});
    // With four frames, showpage runs at counts 4, 8 and so on. With noblankpage, anytext is then
    // cleared, so a following sheet without text is not printed.
    Lines(out, {"/prntpage { pagecounter NFRAMES mod 0 eq {  showpage ",
                s.noblankpage ? " /anytext false def " : " /anytext true def ", " } if  } def "});
    // Without pageboxes the outline is still drawn, but in white.
    Lines(out,
          {" /drawbox { gsave newpath 4 setlinewidth ", s.pageboxes ? " .9 setgray" : " 1 setgray",
           " 0 0 moveto PTSWIDE 0 lineto PTSWIDE PTSHIGH lineto",
           " 0 PTSHIGH lineto closepath stroke grestore } def"});
    Frames(out);
    if (numbering)
        Lines(out, {"/maybenum {thisline oldline ne ",
                    " {/oldline thisline def showlinenum mainfont } if }  def"});
    Lines(out, {"/topofpage ", " { newframe ", std::to_string(s.rotate), "  rotate 0 ",
                std::to_string(s.DY), " translate ", " mainfont LM TM moveto } def "});
    // prntpage must test the counter before bumppage advances it.
    Lines(out, {"/endframe", " { endpage prntpage bumppage } def "});
    // With LINESIZE 12 and BM 72, a pen at 80 would drop to 68, so the frame ends if anytext is
    // set.
    Lines(out, {"/newline", " {  currentpoint exch pop LINESIZE sub dup BM lt",
                "  { pop  anytext { endframe topofpage }if  }",
                "  {  LM exch moveto } ifelse mainfont ", " } def"});
    // Splits at whichever delimiter is first: for "a,b;c" the cut at the semicolon is discarded
    // once a comma is found before it, giving "a" with "b;c" left.
    Lines(out, {"  /semicomsearch { dup SEMICOL search", "    { COMMA search",
                "      { pop pop pop pop pop COMMA search }", "      { 4 -1 roll pop true} ifelse",
                "    }", "    { pop COMMA search } ifelse", "       } def"});
    ShowLine(numbering, out);
    Lines(out, {"/thisline 0 def", "/oldline 0 def"});
    PrintText(numbering, out);
    // gsave gives the first grestore in newframe a state to restore. printtext must be last,
    // because it reads the job's text from what follows it in the stream.
    Lines(out, {"%%EndProlog", "%%BeginSetup", " gsave bumppage topofpage ", "printtext"});
}

}  // namespace quill
