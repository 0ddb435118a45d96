c     One source, three platforms: each variant compiles only when the
c     marked lines' commands were applied to it as intended.
      program variants
      implicit none
c%%%WinMac: d 1 ! the source platform's own declaration
      double precision plat
c%%%Win: a 1
c     integer plat
c%%%Mac: a 1
c     real plat
      character*(*) s
c%%%WinMac: b 1
      parameter (s = 'a\\b')
      integer n
      parameter (n = 1 / (1 - abs(len(s) - 3)))
      plat = n
      call show(int(plat),
c%%%WinMac: d 1
     &  2)
c%%%WinMac: A 1
!     &  3)
      end

      subroutine show(x, k)
      implicit none
      integer x
      integer k
      print *, x, k
      end
