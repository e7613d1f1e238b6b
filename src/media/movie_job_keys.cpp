#include "media/movie_job_keys.h"

// Chosen once for this build, printable ASCII as the job-file format asks; the server and the
// movie maker compile the same texts. They hide the job's paths and delivery details from a
// casual look, no more: anyone with the program holds the keys.
const std::string_view kJobFileKey =
    "SU7fwYNq4p .M)A2aE%a8NN\"0ke J6-EB$ hHc2}d:.7`B!I$`DkqO, t`9D/o-zfhH(\\lnH]THu%T@|"
    "sPo`Avyej]F5:]6T,adj|>qm*=+vZ{;+~94HZ,/2%s+!JlA5{--)qoLT,>\?fElF)/cZ(% U/^6)NXpIh"
    "Lc/C%Ji}$ppNY|xZW_%&2Z6d;a$T}[;&NQ,d.+Urfc>p<Amf;Rmpn0\\d'r):PlQL2m/_%NI/}.cY%\"k}"
    ">Tu/BF4M(X%qFbfEhbWDr!qqfT[J[vQ0PEq(ry>GFM8HZ~oQkNno\"&dVYzI02{wPUrdC>5RLEd<I_}@u"
    "\"P=kUle#ikSLL.nP]N#>}Xw6.F:MqnKi$fb0rA:BIC(;T(mVXgyQn#Z;PbCX$(L#[9weU#IhPyb7lyZC"
    ">d-bXN\"tjk^z,z\\0y.FZ*l!DSI/&Bj=dG2EI_$w&1\"-r]v8_wG85Q+7w}o)_q=a9tg#E)7s}@(#B5CGo"
    "-y4l%+V`1m)bErO7aiqrf(KQrFw\\-<G#GZm!tk(07@eL&gzOcv;!zY5[\"QD>UJa4R|`d\"}T*bL-/Fezq"
    "xv_pCsocR`x:jy\\/;\?UV}rC!c0oxpeLn%\\87KuU)QE-\"I  d)6U(^Hw>],X~\?k>[C'cg\"L^s@TW-\?&vv"
    "Y1rk!Rl#N$0E]QB,]+&{XGbD/d5[^mw-BD[}WsSnE{NmKU)*7PY&OB}=|ib+MnM%|\?!2nDuk\"{U<-S;["
    "D[$)d|znJDK`,s\\</s-l~MblKg}90(6E<8Ew55s!>`(;nM,4U\\<nMJ$nOdi]I94}q8 tP_(#zQm06)KG"
    "zH\"([ak.\\f!R`i[n(\?#io@zEVI<b\\j0q9z~abN]}-5k%7=DE6$mA>EsnKt[4rb^x)mrqC\"Zq{aPyybR("
    "4.P97:+UBsydB.3|8-|L9K&Q#K#cTWJ7L5y&O~%A\?~A-s6<J\?F$G^4$P9q]C`BR*Yoq$u,2h(HqzEe3o"
    "RNE{VT=tADnC;>'ti APt7&BJ^Yw~N\\)Nq,Qq\\B0QSdp&|0uoc6`d'6,1+UWe}<I\?_jwb\?:@koBm~[0N"
    "V)Z[!i3q;mNWPQ^[!~$yJ-HkXUZ>YS\?jIE0P|7)OY`+>QR`.W]bc(kg {z[BKk`GC=wq`KWd0^]vN;=\""
    "SqT&~*%/PE^4*6v1qW3l0sdHbg s[]+W'5iP'g1aON~R\"XWAb0bK[\\*5VE./}'o+IpE875[:]MD~o* k"
    "#t-En/!k8^X,(KQ>JY#Fy\?in{p1Db3'>dB1t+I^B@q9X|;M{Vb4l98I|f,d>l<H=x`VQU/sX3a[~v040"
    "*Qf|&vo#yFUO^b\?Rwa6U2z&:qRof&NDIh^UQq~BQ!+v*LSPkO6DM>(J7Op eEQi6.J~p{kz)#2$5~F_>"
    "(v%9(rh#*)p-DrO 4*C(p{f#J}DN>UJu0%;6o<@bD,}Ad*3ip^IYQ;sd]et\?w45;_.i]R%I7p8HJOSuE"
    "Gre\"uZuyuKn;#1\\Yh^_f@oF_(1I\?p !\\xu5 i-gTH[nKHe8l_,7Fae*XR ^}[k#J|a^kT'X((aVj+@]&"
    "c_5sX.S=Ez>j=H%WJKE1si'6 qjoWd,gf'ct:}njDm:(f_nolmqCD~|0:UyFLwwudL9nDY&Di<c@yLpN"
    "f'kcxBm~# 'u=gE=4S<2ob2ZGK23wq:4 X9KEx|7sy:b\?U->';HVK:at#~qbY3]|t@naT1\?\"caQdB#={"
    "6jtar'fvxZ=Wi^-]d--hibBDF=~wgC+5,/M/}Whhk$RxJ!BM=KiGOaQ-Q^+iqj_zytEJcsK__lB|,td4"
    "w1#4((r37z5vAh2D~RM7T82G*NI2mo& DI*yZA\?ojDG_v^VzAQ([Q/9rB@g~iqTydGymsTL(N;[H,MND"
    "{2RxBB\"jrTpJCMj=~Hu=]vx~vKzd;a$\\D'%tb@B|$U`,Vek<KN+$~*@ wT>J2CE.-&3|H:jXc<t#:Cz."
    "Ng_FB4%b/aw4|vO@-JVhb9udTP2%%zy{{%v5-TP\?>w3oO{%}`Fv3Hyx2W_}4bLCk)$zR\":6~6jYyze>1"
    "%6\"#siL5mCul\?VjHFR\"BBw9#rvQjc\"L+xFC0tRjx2Tk(<ABM*d[sbDo3[fm}\?e]\"#s}Y#@(!Ev.VJMd "
    "1|6>KpLyofoJXl*wzL>R'hI!w>ICII<MetG(\\S 1H4)B:\"!ZL\"NI^.DiiY-\?+9dodJahk;!NLU H8eMJ"
    "_(P70&/j~MN]34mLuT1x{&dpadOLkUa$G0M;nEr$c;vr%i]0_l:6D+<!Vy@JbSiZo#zKbd{JrKiaZ|1s"
    "k:4&AD+l`Fp[1/H[a*yAe ~P\?v[xeO9<yQTT; gn+iFV@l|%W%W5IxyR\\s``N_AJzVf_DeVo*udWyQ9W"
    "7%gNX<nkZ[5R:L7t!iuvVNkCUzh+xcDW]@yj)9/nMh]3O=^.yU`m1(a'%vF8&\\P";

// Must stay the same wherever companion files are written and read. The cipher adds key bytes to
// text bytes, so changing one key character by 1 shifts by 1 each byte enciphered with it, and
// files saved earlier no longer decipher to their text. With 178 characters, a longer text meets
// the first key character again at its byte 178, counted from 0.
const std::string_view kCompanionFileKey =
    "e>d{Vh|~px]D}#VHv9+)`vojbmz!uk0;Tn<R#{;GUll0X.WU68M7x1z8fs+#|s4@.R'nufEg\\@~^p1E5"
    "xi]kRG3y>\"E>K:1HKCMUg^r_Mj^u2$\"jX579ci#e>\\\"e:9L&6;/%cWQycU\\AZ<wBv%uAcSuq)Nb5O$Ys"
    "Rv}>^\?>L,^F9`CNi}b";
